#include "engine/UDBFWriter.h"

#include "app/ULogger.h"
#include "dal/UUniQuery.h"
#include "engine/USqlCreator.h"
#include "platform/UText.h"

void TDBFWriter::BeforePrepare() {
    if (LowerText(GetLoadType()) == "replace") return;
    try {
        TUniQuery q(Connection);
        q.SetSQL("select * from " + SqlCreator->QualifiedTableName());
        q.Execute();
        q.Close();
    } catch (const std::exception& e) {
        TLog::Global().Error(std::string("TDBFWriter.BeforePrepare: ") + e.what());
    }
}
