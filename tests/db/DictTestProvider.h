// A provider "DictTest" over an in-memory SQLite database for the catalogue
// readers' tests. The connection's specific option "Setup" holds an SQL
// script run after opening; a second in-memory database is attached as
// "sys" so that "sys.all_users" can exist; SYS_CONTEXT(ns, name) answers
// from the table USERENV_CONTEXT(NAMESPACE, PARAMETER, VALUE). Metadata of a
// kind K is the table META_K, filtered by every non-empty restriction that
// names one of its columns (case-insensitive). Every statement prepared and
// every parameter bound is recorded for the tests to inspect.
#pragma once

#include "dal/UDAProvider.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

struct TDictTestLog {
    std::vector<std::string> Statements;
    std::vector<std::pair<std::string, std::string>> Binds;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> MetaData;
    void Clear() {
        Statements.clear();
        Binds.clear();
        MetaData.clear();
    }
};

TDictTestLog& DictTestLog();
void RegisterDictTestProvider();
