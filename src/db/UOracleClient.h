// What the program knows about an installed Oracle client: its home folder
// and TNS_ADMIN folder (from the environment variables ORACLE_HOME and
// TNS_ADMIN), the TNS aliases of its tnsnames.ora, and whether the bulk
// loader is installed.
#pragma once

#include <string>
#include <vector>

std::string GetOracleHome();
std::string GetTnsAdmin();
// The tnsnames.ora file in use: TNS_ADMIN's, else the home's network/admin
// one, else net80/admin; "" when none exists.
std::string GetTnsNamesFile();
// Fills the list with the aliases in file order; leaves it untouched when
// neither a home nor TNS_ADMIN is set. Errors are swallowed.
void GetOCIAliases(std::vector<std::string>& list);
// The top-level entry names of a tnsnames.ora text, "WORLD" domains dropped.
std::vector<std::string> ParseTnsNames(const std::string& text);
bool IsSqlLoaderInstalled();
