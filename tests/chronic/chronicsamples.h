#pragma once

// Registrations and services the chronic tests store, all of the card kCard.

#include "chronic/register/registrationrecord.h"
#include "chronic/services/servicerecord.h"
#include "chronicyear.h"

#include <QDate>
#include <QList>

namespace chronictest {

// The card registered at its main hospital main (its own service hospital):
// a man born on 1 March 1970, the diseases at the indexes ticked, each
// diagnosed by physician D1 on diagnosed.
inline vx::ChronicRegistration sampleRegistration(const QString& main, const QString& hn,
                                                  const QList<int>& diseases,
                                                  const QDate& diagnosed) {
    vx::ChronicRegistration r;
    r.mainHospitalCode = r.subHospitalCode = main;
    r.hospitalType = "MAIN";
    r.idCardNumber = kCard;
    r.hn = hn;
    r.birthDate = QDate(1970, 3, 1);
    r.sex = "1";
    r.diseases = vx::LoadDiseaseList();
    for (int i : diseases) {
        r.diseases[i].ticked = true;
        r.diseases[i].doctorCode = "D1";
        r.diseases[i].diagnosisDate = diagnosed;
    }
    return r;
}

// A service of the card at main hospital M001, given at sub, with two
// diagnoses around a blank row.
inline vx::ChronicService sampleService(const QString& sub, const QString& hn, const QDate& day,
                                        qint64 medicalSatang, qint64 othersSatang) {
    vx::ChronicService s;
    s.mainHospitalCode = "M001";
    s.subHospitalCode = sub;
    s.hospitalType = sub == "M001" ? "MAIN" : "SUB";
    s.idCardNumber = kCard;
    s.hn = hn;
    s.serviceDate = day;
    s.medicalFeeSatang = medicalSatang;
    s.othersFeeSatang = othersSatang;
    s.diagnosisCodes = {"E11", "", "I10"};
    return s;
}

}  // namespace chronictest
