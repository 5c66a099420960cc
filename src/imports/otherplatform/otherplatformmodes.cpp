/*
 * Registers the four imports from other hospital software as modes of the exchange window, each
 * running the shared import frame with its own mode description. registerMode copies the mode into
 * the job it registers, so the description outlives the call that built it. Every mode offers the
 * same zip filter, and only the outpatient visits get the layout with a log.
 */
#include "imports/otherplatform/otherplatformmodes.h"

#include "exchange/window/exchangejobwindow.h"
#include "exchange/window/exchangemodes.h"
#include "imports/otherplatform/chronicimports.h"
#include "imports/otherplatform/inpatientimport.h"
#include "imports/otherplatform/otherplatformframe.h"
#include "imports/otherplatform/outpatientimport.h"

namespace vx {

namespace {

void registerMode(const otherplatform::OtherPlatformMode& mode, const QString& thaiCaption,
                  ExchangeLayout layout) {
    // The caption pair is given with its first text empty and the Thai caption second.
    RegisterExchangeMode({mode.formKey,
                          {QString(), thaiCaption},
                          layout,
                          otherplatform::kFileFilter,
                          RunExchangeJob([mode](ExchangeJobWindow& window) {
                              otherplatform::RunOtherPlatformImport(window, mode);
                          }),
                          {}});
}

}  // namespace

void RegisterOtherPlatformModes() {
    registerMode(otherplatform::ChronicPatientMode(),
                 QStringLiteral("รับข้อมูลทะเบียนผู้ป่วยเรื้อรังจากฐานข้อมูลอื่น"), ExchangeLayout::Import);
    registerMode(otherplatform::ChronicPaymentMode(),
                 QStringLiteral("รับข้อมูลการรักษาผู้ป่วยเรื้อรังจากฐานข้อมูลอื่น"), ExchangeLayout::Import);
    registerMode(otherplatform::OutpatientMode(),
                 QStringLiteral("รับข้อมูลการรักษาผู้ป่วยนอกรายบุคคลจากฐานข้อมูลอื่น"),
                 ExchangeLayout::ImportWithLog);
    registerMode(otherplatform::InpatientMode(), QStringLiteral("รับข้อมูลการรักษาผู้ป่วยในจากฐานข้อมูลอื่น"),
                 ExchangeLayout::Import);
}

}  // namespace vx
