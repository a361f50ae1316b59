// SQL writes into DBF tables with structural index files: CREATE INDEX,
// INSERT, UPDATE, DELETE and a rolled-back transaction keep every tag
// right, so that conditions the tags answer give the rows a scan gives.
#include "dal/UDBFConnection.h"
#include "dal/UUniConnection.h"
#include "dal/UUniQuery.h"
#include "dbf/UDBFIndexFile.h"
#include "dbf/UDBFTableFactory.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>

namespace {

// Opens a DBF-provider connection on the given folder. The format name is passed as the DBFFormat
// option text, and Direct=True is set before Open.
struct TConn {
    TUniConnection Conn;
    TConn(const std::string& folder, const std::string& format) {
        RegisterDBFProvider();
        Conn.ProviderName = "DBF";
        Conn.Database = folder;
        Conn.SetSpecificOption("Direct=True");
        Conn.SetSpecificOption("DBFFormat=" + format);
        Conn.Open();
    }
    // Returns the first column of every row as text, with NULL shown as "<null>" so that a null
    // and an empty string stay different when compared. Rows come in the order the query gives
    // them, so callers that compare lists add "order by".
    std::vector<std::string> Rows(const std::string& sql) {
        TUniQuery q(&Conn);
        q.SetSQL(sql);
        q.Open();
        std::vector<std::string> rows;
        for (; !q.Eof(); q.Next()) rows.push_back(q.Field(0).IsNull() ? "<null>" : q.Field(0).AsString());
        return rows;
    }
    // Runs a statement that returns no rows and gives back the count the query reports as
    // affected.
    int64_t Exec(const std::string& sql) {
        TUniQuery q(&Conn);
        q.SetSQL(sql);
        q.Execute();
        return q.RowsAffected();
    }
};

}  // namespace

// For each of three formats, the same seeded run of writes goes into a fresh folder. SQL answers
// through the tags are then compared with a scan, and finally the index file is read directly to
// check every tag entry against the records.
TEST(DBFIndexUpkeep, SqlWritesKeepTagsAndTagAnswersEqualTheScan) {
    // The text is what the connection option takes, and the enum is what the direct table open
    // below takes, so each pair must name the same format.
    const std::pair<const char*, TDBFFormat> formats[] = {
        {"VisualFoxPro", dfVisualFoxPro}, {"FoxPro2", dfFoxPro2}, {"dBaseIV", dfdBaseIV}};
    for (const auto& [name, format] : formats) {
        SCOPED_TRACE(name);
        bmtest::TempDir dir;
        TConn c(dir.path().string(), name);
        c.Exec("CREATE TABLE people (id NUMERIC(6,0), name CHAR(10), city CHAR(8))");
        // Both indexes exist before the first insert, so every key reaches the tags through the
        // writes, not through building from records already present.
        c.Exec("CREATE INDEX byname ON people name");
        c.Exec("CREATE INDEX bycity ON people city");
        static const char* names[] = {"Ann", "Bob", "Cleo", "Dan", "Eve", "Fay"};
        static const char* cities[] = {"Oslo", "Rome", "Lima", "Kyiv"};
        // The generator is created again inside the format loop with seed 9, so every format gets
        // the same operations and values, and so does every run.
        std::mt19937 rng(9);
        int id = 0;
        for (int step = 0; step < 400; ++step) {
            // op 0 to 5 inserts (60%), 6 to 8 updates a name (30%) and 9 deletes (10%). While id
            // is 0 there is no row to aim at, so the first step always inserts.
            const unsigned op = rng() % 10;
            if (op < 6 || id == 0) {
                // Ids run from 1 to id, and updates and deletes pick 1 + rng() % id. Such a pick
                // can name a row deleted earlier, and that statement must leave the tags as they
                // are.
                ++id;
                c.Exec("insert into people (id, name, city) values (" + std::to_string(id) + ", '" + names[rng() % 6] +
                       "', '" + cities[rng() % 4] + "')");
            } else if (op < 9) {
                // Only the name changes, so the byname key must move to the new value while the
                // bycity entry stays.
                c.Exec(std::string("update people set name = '") + names[rng() % 6] +
                       "' where id = " + std::to_string(1 + rng() % unsigned(id)));
            } else {
                c.Exec("delete from people where id = " + std::to_string(1 + rng() % unsigned(id)));
            }
            if (step == 200) {
                c.Conn.StartTransaction();
                c.Exec("update people set city = 'Gone'");
                c.Exec("insert into people (id, name, city) values (999, 'Zed', 'Gone')");
                c.Conn.Rollback();
            }
        }
        // Conditions on the indexed columns against the same conditions no
        // tag can answer.
        for (const char* n : names)
            EXPECT_EQ(c.Rows(std::string("select id from people where name = '") + n + "' order by id"),
                      c.Rows(std::string("select id from people where name || '' = '") + n + "' order by id"))
                << n;
        for (const char* city : cities)
            EXPECT_EQ(c.Rows(std::string("select id from people where city = '") + city + "' order by id"),
                      c.Rows(std::string("select id from people where city || '' = '") + city + "' order by id"))
                << city;
        // 'Gone' is written only inside the rolled-back transaction, so any row here means the
        // rollback left a record or a key behind.
        EXPECT_TRUE(c.Rows("select id from people where city = 'Gone'").empty());
        c.Conn.Close();

        // Every live record is in every tag once, with its own key.
        auto t = OpenDBFTable(dir.path().string(), "people", format, dpDefault, cmReadOnly);
        t->Open();
        auto index = OpenStructuralIndex(*t);
        ASSERT_TRUE(index);
        // Only byname and bycity were created, so two tags.
        ASSERT_EQ(index->GetIndexCount(), 2);
        for (int i = 0; i < 2; ++i) {
            // Maps a 1-based record number to how many entries of tag i point at it.
            std::map<uint32_t, int> seen;
            for (const auto& e : index->AllEntries(i)) {
                ++seen[e.RecNo];
                t->SetRecno(int(e.RecNo) - 1);
                ASSERT_TRUE(t->ReadRecord());
                // A deleted record may still have an entry (the scan below allows at most one), so
                // the stored key is compared only for live records. RecordKey builds tag i's key
                // from the record just read, so equality shows that an update replaced the old
                // key.
                if (!t->RecordDeleted()) {
                    EXPECT_EQ(index->RecordKey(i), e.Key);
                }
            }
            // This scan over every record finds live records missing from a tag (count 0) or
            // listed twice (count 2). The loop above sees only records that already have entries.
            for (t->First(); !t->EOF_(); t->Next()) {
                ASSERT_TRUE(t->ReadRecord());
                const int n = seen[uint32_t(t->RecNo() + 1)];
                if (t->RecordDeleted()) EXPECT_LE(n, 1);
                else EXPECT_EQ(n, 1) << "record " << t->RecNo() + 1 << " of tag " << index->GetIndexName(i);
            }
        }
    }
}

// A unique index refuses a repeated key: in a compound index file it is a
// candidate tag, built from the records present and kept on every write; an
// index file without such tags refuses to make one, and a key of several
// fields is refused by name.
TEST(DBFIndexUpkeep, UniqueIndexesRefuseRepeatedKeys) {
    // Runs f and returns the what() text of a std::exception it throws, or an empty string when it
    // throws nothing.
    auto errorOf = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    bmtest::TempDir dir;
    {
        TConn c(dir.path().string(), "VisualFoxPro");
        c.Exec("CREATE TABLE people (id NUMERIC(6,0), name CHAR(10))");
        c.Exec("insert into people (id, name) values (1, 'Ann')");
        c.Exec("insert into people (id, name) values (2, 'Ann')");
        // Records 1 and 2 already share 'Ann', so building the unique tag from the present records
        // must fail, and the message names both records.
        const std::string repeated = errorOf([&] { c.Exec("create unique index UQ_NAME on people (\"NAME\")"); });
        EXPECT_NE(repeated.find("records 1 and 2 have the same key"), std::string::npos) << repeated;
        // Ids 1 and 2 differ, so this unique index builds.
        c.Exec("create unique index UQ_ID on people (\"ID\")");
        // Id 2 is already present, so the candidate tag refuses this insert.
        const std::string insert = errorOf([&] { c.Exec("insert into people (id, name) values (2, 'Bob')"); });
        EXPECT_FALSE(insert.empty());
        c.Exec("insert into people (id, name) values (3, 'Bob')");
        // The refused insert left no record behind.
        EXPECT_EQ(c.Rows("select id from people order by id"), (std::vector<std::string>{"1", "2", "3"}));
        EXPECT_EQ(errorOf([&] { c.Exec("create index IX_BOTH on people (\"ID\", \"NAME\")"); }),
                  "Index IX_BOTH of table people names several fields; an index of a DBF table is created over one "
                  "field");
        c.Conn.Close();
        auto t = OpenDBFTable(dir.path().string(), "people", dfVisualFoxPro, dpDefault, cmReadOnly);
        t->Open();
        auto index = OpenStructuralIndex(*t);
        ASSERT_TRUE(index);
        // The failed UQ_NAME and the refused IX_BOTH left no tag, so UQ_ID is the only one.
        ASSERT_EQ(index->GetIndexCount(), 1);
        EXPECT_EQ(index->GetIndexName(0), "UQ_ID");
        EXPECT_TRUE(index->Tag(0).Candidate);
        // Ids 1, 2 and 3 give three entries, so the refused insert also left no entry in the tag.
        EXPECT_EQ(index->AllEntries(0).size(), 3u);
    }
    bmtest::TempDir dir4;
    TConn c(dir4.path().string(), "dBaseIV");
    c.Exec("CREATE TABLE people (id NUMERIC(6,0), name CHAR(10))");
    // The table is empty, so the refusal comes from the kind of index file and not from repeated
    // data.
    const std::string mdx = errorOf([&] { c.Exec("create unique index UQ_ID on people (\"ID\")"); });
    EXPECT_NE(mdx.find("has no tags that refuse a repeated key"), std::string::npos) << mdx;
}
