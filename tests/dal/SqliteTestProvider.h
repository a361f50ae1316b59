// A provider over an in-memory SQLite database, for testing the data access
// layer's generic parts against a real SQL engine.
#pragma once

#include "dal/UDAProvider.h"

void RegisterSqliteTestProvider();
