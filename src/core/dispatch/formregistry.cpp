/*
 * Maps each form key in a fixed table to the window class it opens, and keeps the window makers,
 * worker jobs and worker host that higher modules register while running. The table is loaded once
 * into a singleton built on first use. kindOf classifies a key by whether its class is
 * frmImportPatient. isAvailable, makeWindow and workerJob then look up a maker by the key's class
 * or a job by the key itself. Several keys share one class, so one registered maker serves all of
 * them, and any registration can be replaced or withdrawn later.
 */
#include "core/dispatch/formregistry.h"

#include <QHash>

namespace vx::FormRegistry {

namespace {

// Keys mapped to this class are workers: kindOf reports them as Worker, so windowClassOf gives
// them no class and they are not looked up among the window makers.
const QString kWorkerClass = QStringLiteral("frmImportPatient");

// One row of the key table; both strings are Latin-1 literals, converted to QString when the
// registry is built.
struct KeyEntry {
    const char* key;
    const char* windowClass;
};

// Keys in the order of the menus that open them; worker keys run a job in
// frmImportPatient and never leave a window open.
constexpr KeyEntry kKeyTable[] = {
    {"FormUsers", "frmUsers"},
    {"FormUserPrivilege", "frmUserPrivilege"},
    {"FormChangePassword", "frmChangePassword"},
    {"FormThisHospital", "frmThisHospital"},
    {"FormMainHospitalFirstTime", "frmThisHospital"},
    {"FormNetworkHospital", "frmThisHospital"},
    {"FormSupraHospital", "frmThisHospital"},
    {"FormPhysician", "frmShortForm"},
    {"FormHospitalCodeTrans", "frmShortForm"},
    {"FormWard", "frmShortForm"},
    {"FormOutpatient1", "frmOutpatient1"},
    {"FormOutpatient2", "frmOutpatient2"},
    {"FormSterilize", "frmOutpatient2"},
    {"FormEditICD10", "frmEditErrorCode"},
    {"FormEditICD9CM", "frmEditErrorCode"},
    {"FormEditCauseCode", "frmEditErrorCode"},
    {"FormEditSubCodeInvalid", "frmEditErrorCode"},
    {"FormInpatient", "frmInpatient"},
    {"FormChronicPatientInformation", "frmChronicPatientInformation"},
    {"FormChronicPatient", "frmChronicPatient"},
    {"FormNetworkExport", "frmImportExport"},
    {"FormMainImport", "frmImportExport"},
    {"FormMainExport", "frmImportExport"},
    {"FormImportChronicPatient", "frmImportExport"},
    {"FormImportChronicPayment", "frmImportExport"},
    {"FormImportInpatient", "frmImportExport"},
    {"FormImportOutpatient2", "frmImportExport"},
    {"FormImportOldChronicPatient", "frmImportExport"},
    {"FormCreateNetworkSoftware", "frmCreateSoftwareForNetwork"},
    {"FormTransferChronicPatient", "frmCreateSoftwareForNetwork"},
    {"FormKOVImport", "frmImportToKOV"},
    {"FormOutpatientSummarizeMonth", "frmQueryReport"},
    {"FormOutpatientPerMonth", "frmQueryReport"},
    {"FormOutpatient2PerTransaction", "frmQueryReport"},
    {"FormSummarizeOutpatient2", "frmQueryReport"},
    {"FormRptOutpatientFee", "frmQueryReport"},
    {"FormSterilizePerTransaction", "frmQueryReport"},
    {"FormSummarizeSterilize", "frmQueryReport"},
    {"FormRptSterilizeFee", "frmQueryReport"},
    {"FormInpatientPerTransaction", "frmQueryReport"},
    {"FormSummarizeInpatient", "frmQueryReport"},
    {"FormRptInpatientFee", "frmQueryReport"},
    {"FormChronicPatientRegister", "frmQueryReport"},
    {"FormChronicService", "frmQueryReport"},
    {"FormSummarizeChronicDisease", "frmQueryReport"},
    {"FormSummarizeChronicRegister", "frmQuerySumReport"},
    {"FormSummarizeService", "frmQuerySumReport"},
    {"FormOldChronicPatientRegistor", "frmReportOldChronicRegistor"},
    {"FormCheckInpatient180Day", "frmQueryKOVReport"},
    {"FormCheckInpatientRoomDay", "frmQueryKOVReport"},
    {"FormCheckInpatientSocialPaid", "frmQueryKOVReport"},
    {"FormCheckInpatientAdmit", "frmQueryKOVReport"},
    {"FormCheckInpatientHNAN", "frmQueryKOVReport"},
    {"FormCheckChronicpayment", "frmQueryKOVReport"},
    {"FormCheckOutpatient", "frmQueryCheckData"},
    {"FormImportPatient", "frmImportPatient"},
    {"FormImportChronicLastYear", "frmImportPatient"},
    {"FormImportOtherLastYear", "frmImportPatient"},
    {"FormImportOPFromOldData", "frmImportPatient"},
    {"FormUpdateChronicPatient", "frmImportPatient"},
    {"FormUpdateChronicDisease", "frmImportPatient"},
    {"FormUpdateICD10", "frmImportPatient"},
    {"FormUpdateICD9CM", "frmImportPatient"},
    {"FormUpdateHospitalCodeTrans", "frmImportPatient"},
    {"FormUpdateMainHospital", "frmImportPatient"},
};

// classOfKey and keys come from kKeyTable, makers are keyed by window class and jobs by form key.
// keys keeps table order for allKeys and unavailableKeys; for a key listed twice, classOfKey would
// keep the later class while keys would list it twice.
struct Registry {
    QHash<QString, QString> classOfKey;
    QStringList keys;
    QHash<QString, WindowMaker> makers;
    QHash<QString, WorkerJob> jobs;
    WorkerHost host;

    Registry() {
        for (const KeyEntry& entry : kKeyTable) {
            const QString key = QLatin1String(entry.key);
            classOfKey.insert(key, QLatin1String(entry.windowClass));
            keys.append(key);
        }
    }
};

// Built on first use, so whichever call comes first already sees the loaded table.
Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

KeyKind kindOf(const QString& key) {
    const auto it = registry().classOfKey.constFind(key);
    if (it == registry().classOfKey.constEnd()) return KeyKind::Unknown;
    // Example: FormUpdateICD10 maps to frmImportPatient and is a Worker; FormWard maps to
    // frmShortForm and is a Window; formward, differing only in case, is Unknown.
    return *it == kWorkerClass ? KeyKind::Worker : KeyKind::Window;
}

QString windowClassOf(const QString& key) {
    // Going through kindOf keeps worker keys from reporting frmImportPatient as a class to open.
    return kindOf(key) == KeyKind::Window ? registry().classOfKey.value(key) : QString();
}

QStringList allKeys() {
    return registry().keys;
}

// An empty maker or job withdraws the registration.
void registerWindowClass(const QString& windowClass, WindowMaker maker) {
    // A maker is shared by every key of its class: registering frmShortForm makes FormPhysician,
    // FormHospitalCodeTrans and FormWard available together.
    if (maker)
        registry().makers.insert(windowClass, std::move(maker));
    else
        registry().makers.remove(windowClass);
}

void registerWorker(const QString& key, WorkerJob job) {
    // Jobs are registered per key, unlike makers, even though all worker keys share
    // frmImportPatient.
    if (job)
        registry().jobs.insert(key, std::move(job));
    else
        registry().jobs.remove(key);
}

// A window key needs a maker for its class, a worker key a job under its own name; Unknown keys
// are never available.
bool isAvailable(const QString& key) {
    switch (kindOf(key)) {
        case KeyKind::Window:
            return registry().makers.contains(windowClassOf(key));
        case KeyKind::Worker:
            return registry().jobs.contains(key);
        case KeyKind::Unknown:
            break;
    }
    return false;
}

// Listed in table order, so the result follows the order of the menus.
QStringList unavailableKeys() {
    QStringList keys;
    for (const QString& key : registry().keys)
        if (!isAvailable(key)) keys.append(key);
    return keys;
}

QWidget* makeWindow(const QString& key) {
    // A non-window key looks up the empty class name, so it gets nullptr unless a maker was
    // registered under an empty name; an unregistered class also gives nullptr.
    const WindowMaker maker = registry().makers.value(windowClassOf(key));
    return maker ? maker() : nullptr;
}

// Unlike makeWindow, the key is looked up directly among the jobs, without going through the key
// table.
WorkerJob workerJob(const QString& key) {
    return registry().jobs.value(key);
}

// Replaces any earlier host; an empty host is stored as it is, and workerHost then returns an
// empty function.
void registerWorkerHost(WorkerHost host) {
    registry().host = std::move(host);
}

WorkerHost workerHost() {
    return registry().host;
}

}  // namespace vx::FormRegistry
