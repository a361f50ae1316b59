/*
 * Registers the Oracle data provider and then the Oracle logon form, logon option, table creator,
 * database helper and dictionary with the class registry, so that name-based lookups (such as kind
 * "Oracle" with a role) can construct them. Call it during start-up, before the registry is read.
 */
#include "app/UOracleDBClassInit.h"

#include "core/UClassRegistry.h"
#include "db/UOracleDBDictionary.h"
#include "db/UOracleDBLogonOption.h"
#include "db/UOracleTableCreator.h"
#include "engine/UOracleDBHelper.h"
#include "oracle/UOraProvider.h"
#include "ui/UOracleLogonForm.h"

void InitOracleDBClasses() {
    RegisterOracleProvider();
    RegisterClassType<TOracleLogonForm>("UOracleLogonForm");
    RegisterClassType<TOracleDBLogonOption>("UOracleDBLogonOption");
    RegisterClassType<TOracleTableCreator>("UOracleTableCreator");
    RegisterClassType<TOracleDBHelper>("UOracleDBHelper");
    RegisterClassType<TOracleDBDictionary>("UOracleDBDictionary");
}
