/*
 * Registers the DBF provider, then adds the DBF logon form, logon option, table creator, helper
 * and dictionary classes to the class registry, each under a unit-style name.
 */
#include "app/UDBFDBClassInit.h"

#include "core/UClassRegistry.h"
#include "dal/UDBFConnection.h"
#include "db/UDBFDBDictionary.h"
#include "db/UDBFDBLogonOption.h"
#include "db/UDBFTableCreator.h"
#include "engine/UDBFDBHelper.h"
#include "ui/UDBFLogonForm.h"

void InitDBFDBClasses() {
    RegisterDBFProvider();
    RegisterClassType<TDBFLogonForm>("UDBFLogonForm");
    RegisterClassType<TDBFDBLogonOption>("UDBFDBLogonOption");
    RegisterClassType<TDBFTableCreator>("UDBFTableCreator");
    RegisterClassType<TDBFDBHelper>("UDBFDBHelper");
    RegisterClassType<TDBFDBDictionary>("UDBFDBDictionary");
}
