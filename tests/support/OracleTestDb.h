// Plain statements on an Oracle test server through the data access layer's
// "Oracle" provider, for checking what a test wrote: open a session as
// scott, run a statement, read every row of a query as "a|b|…" texts.
// For test programs linked with the Oracle provider.
#pragma once

#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "support/OracleTestServer.h"

#include <string>
#include <vector>

namespace bmtest {

inline void OpenOracle(TUniConnection& c, const OracleTestServer& server) {
    c.ProviderName = "Oracle";
    c.Server = server.connectString();
    c.Username = "scott";
    c.Password = "tiger";
    c.SetSpecificOption("Direct=True");
    c.Open();
}

inline void ExecSql(TUniConnection& c, const std::string& sql) {
    TUniQuery q(&c);
    q.SetSQL(sql);
    q.Execute();
}

// Every row of the query, its values joined with "|"; a null shows as nullText.
inline std::vector<std::string> QueryRows(TUniConnection& c, const std::string& sql,
                                          const std::string& nullText = "<null>") {
    TUniQuery q(&c);
    q.SetSQL(sql);
    q.Open();
    std::vector<std::string> rows;
    for (; !q.Eof(); q.Next()) {
        std::string r;
        for (size_t i = 0; i < q.FieldCount(); ++i)
            r += (i ? "|" : "") + (q.Field(i).IsNull() ? nullText : q.Field(i).AsString());
        rows.push_back(r);
    }
    return rows;
}

}  // namespace bmtest
