// The catalogue's indexes of DBF tables come from the tags of their
// structural index files: single-column tags only, candidate tags unique,
// everything else reported and left out.
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "dbf/UDBFWarnings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// An empty table name means no TABLE_NAME restriction, and that case lists every table.
std::vector<std::string> MetaRows(TUniConnection& conn, const std::string& kind, const std::string& table,
                                  const std::vector<std::string>& columns) {
    TUniMetaData md(&conn);
    md.MetaDataKind = kind;
    if (!table.empty()) md.Restrictions = {{"TABLE_NAME", table}};
    md.Open();
    std::vector<std::string> rows;
    for (; !md.Eof(); md.Next()) {
        std::string r;
        for (const auto& c : columns) r += (r.empty() ? "" : "|") + md.FieldByName(c).AsString();
        rows.push_back(r);
    }
    // Rows are sorted so the expectations do not depend on the order of the catalogue.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::string Samples(const std::string& rel) { return bmtest::SharedDir() + "/dbf-samples/files/" + rel; }

}  // namespace

namespace {

struct TCatalogue {
    TUniConnection Conn;
    explicit TCatalogue(const std::string& folder) {
        RegisterDBFProvider();
        Conn.ProviderName = "DBF";
        Conn.Database = folder;
        Conn.SetSpecificOption("Direct=True");
        // The catalogue tests only read shared samples, so every connection is read-only.
        Conn.SetSpecificOption("ConnectMode=cmReadOnly");
        Conn.Open();
    }
};

// Redirects DBF warnings into Texts while alive and restores the previous handler on destruction;
// tests declare it before their connections, so it outlives them and the handler never points at a
// dead object.
struct TWarnings {
    std::vector<std::string> Texts;
    TDBFWarningHandler Old;
    TWarnings() {
        Old = SetDBFWarningHandler([this](const std::string& w) { Texts.push_back(w); });
    }
    ~TWarnings() { SetDBFWarningHandler(Old); }
    // True only when a single warning contains both fragments.
    bool Has(const std::string& a, const std::string& b) const {
        for (const auto& t : Texts)
            if (t.find(a) != std::string::npos && t.find(b) != std::string::npos) return true;
        return false;
    }
};

}  // namespace

TEST(DBFIndexCatalogue, TagsOnSingleColumnsBecomeIndexes) {
    BM_REQUIRE_SHARED();
    TWarnings warnings;
    TCatalogue c(Samples("albfernandez+javadbf/src/test/resources/fixtures/foxpro-xsource"));
    // Candidate tags (the tables' primary keys in their database) are unique;
    // nothing else is, and every listed tag is on one column.
    EXPECT_EQ(MetaRows(c.Conn, "Indexes", "", {"TABLE_NAME", "INDEX_NAME", "UNIQUE"}),
              (std::vector<std::string>{"employees|EMAILNAME|0", "employees|LASTNAME|0", "employees|POSTALCODE|0",
                                        "employees|PRIMARYKEY|1", "foxref_ref|CHECKED|0", "foxref_ref|FILEID|0",
                                        "foxref_ref|INACTIVE|0", "foxref_ref|REFID|0", "foxref_ref|REFTYPE|0",
                                        "foxref_ref|SETID|0", "foxref_ref|UNIQUEID|0", "payments|PRIMARYKEY|1",
                                        "payments|PROJECTID|0"}));
    // "Payments" matches the table payments; each index lists its one column at position 1,
    // ascending.
    EXPECT_EQ(MetaRows(c.Conn, "IndexColumns", "Payments",
                       {"TABLE_NAME", "INDEX_NAME", "COLUMN_NAME", "COLUMN_POSITION", "SORT_ORDER"}),
              (std::vector<std::string>{"payments|PRIMARYKEY|PAYMENTID|1|ASC", "payments|PROJECTID|PROJECTID|1|ASC"}));
    // The tag on a field the table does not have (a long name of the
    // database container) is reported, not guessed.
    EXPECT_TRUE(warnings.Has("PAYMENTMET", "the table has no field PAYMENTMETHODID")) << warnings.Texts.size();
}

TEST(DBFIndexCatalogue, ExpressionAndFilteredTagsAreReportedAndLeftOut) {
    BM_REQUIRE_SHARED();
    TWarnings warnings;
    TCatalogue texto(Samples("iryndin+jdbf/src/test/resources/memo1"));
    // The only tag of TEXTO is on an expression, so the table lists no index at all.
    EXPECT_EQ(MetaRows(texto.Conn, "Indexes", "TEXTO", {"INDEX_NAME"}), std::vector<std::string>{});
    EXPECT_TRUE(warnings.Has("ITEXTO", "not a single column"));
    // A second catalogue opens while the first is still alive, and its warnings join the same
    // collector.
    TCatalogue filtered(Samples("luads+php-xbase/tests/Resources/foxpro"));
    const auto rows = MetaRows(filtered.Conn, "IndexColumns", "issue115", {"INDEX_NAME", "COLUMN_NAME", "SORT_ORDER"});
    EXPECT_EQ(rows, std::vector<std::string>{"DENUMIRE|DENUMIRE|ASC"});
    // The filtered tag on cod is reported with "filter" and is left out; only DENUMIRE remains.
    EXPECT_TRUE(warnings.Has("(cod)", "filter"));
}
