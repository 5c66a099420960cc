// The libpq functions this program calls, opening libpq on the first call.
// libpq pulls in the TLS, Kerberos and LDAP libraries, whose loading and
// binding at every start cost more than the rest of the program's libraries;
// only the agency's bulk copy calls libpq, on a connection of Qt's PostgreSQL
// driver, which has loaded libpq by then. The program therefore does not link
// libpq: a libpq function it starts to call is added here.

#include <libpq-fe.h>

#include <dlfcn.h>

namespace {

void* libpqFunction(const char* name) {
    static void* const libpq = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    return libpq ? dlsym(libpq, name) : nullptr;
}

// The real function behind the one defined here as Own.
template <auto Own>
decltype(Own) real(const char* name) {
    static const auto function = reinterpret_cast<decltype(Own)>(libpqFunction(name));
    return function;
}

}  // namespace

extern "C" {

ConnStatusType PQstatus(const PGconn* conn) {
    const auto function = real<&PQstatus>("PQstatus");
    return function ? function(conn) : CONNECTION_BAD;
}

char* PQerrorMessage(const PGconn* conn) {
    const auto function = real<&PQerrorMessage>("PQerrorMessage");
    return function ? function(conn) : const_cast<char*>("libpq is missing");
}

PGresult* PQexec(PGconn* conn, const char* query) {
    const auto function = real<&PQexec>("PQexec");
    return function ? function(conn, query) : nullptr;
}

PGresult* PQgetResult(PGconn* conn) {
    const auto function = real<&PQgetResult>("PQgetResult");
    return function ? function(conn) : nullptr;
}

ExecStatusType PQresultStatus(const PGresult* res) {
    const auto function = real<&PQresultStatus>("PQresultStatus");
    return function ? function(res) : PGRES_FATAL_ERROR;
}

char* PQresultErrorMessage(const PGresult* res) {
    const auto function = real<&PQresultErrorMessage>("PQresultErrorMessage");
    return function ? function(res) : const_cast<char*>("libpq is missing");
}

char* PQresultErrorField(const PGresult* res, int fieldcode) {
    const auto function = real<&PQresultErrorField>("PQresultErrorField");
    return function ? function(res, fieldcode) : nullptr;
}

void PQclear(PGresult* res) {
    if (const auto function = real<&PQclear>("PQclear")) function(res);
}

int PQputCopyData(PGconn* conn, const char* buffer, int nbytes) {
    const auto function = real<&PQputCopyData>("PQputCopyData");
    return function ? function(conn, buffer, nbytes) : -1;
}

int PQputCopyEnd(PGconn* conn, const char* errormsg) {
    const auto function = real<&PQputCopyEnd>("PQputCopyEnd");
    return function ? function(conn, errormsg) : -1;
}

}  // extern "C"
