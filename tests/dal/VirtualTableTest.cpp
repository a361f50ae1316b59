/*
 * Drives TCRVirtualConnection over MemorySource, an in-memory row source. Tables are registered by
 * schema and name, declared by the source's CREATE TABLE text, then queried with SQL. For a read,
 * the engine opens a Scan with the conditions it hands down, and the source records them in
 * Filters and partly applies them. Writes come back as Insert, Update and Delete calls keyed by
 * 1-based bookmarks. Before each test the fixture builds People and orders, registers both and
 * creates their virtual tables, and Run keeps every statement alive so its cursor can still be
 * read.
 */
#include "dal/UCRVirtualConnection.h"
#include "dal/UUniQuery.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Rows in memory; a deleted row keeps its slot so record numbers stay stable.
class MemorySource : public TVirtualRowSource {
public:
    // Text is stored in Owned. A Deleted row stays in Rows, so later bookmarks keep their
    // positions.
    struct Row {
        bool Deleted = false;
        std::vector<TVirtualCell> Cells;
    };
    std::string Decl;
    std::vector<Row> Rows;
    std::vector<std::vector<TVirtualCondition>> Filters;  // what each scan received

    std::string Declaration() override { return Decl; }

    class Scan : public TVirtualScan {
    public:
        Scan(MemorySource& s, std::vector<TVirtualCondition> f) : S(s), F(std::move(f)) {}
        // Pos starts at -1, so the first Next moves to row 0. Deleted rows and rows failing a
        // handed-down condition are skipped.
        bool Next() override {
            while (++Pos < static_cast<int64_t>(S.Rows.size()))
                if (!S.Rows[Pos].Deleted && Matches(S.Rows[Pos])) return true;
            return false;
        }
        // Bookmarks are 1-based (Pos + 1), matching the bookmark - 1 that Update and Delete use.
        int64_t Bookmark() override { return Pos + 1; }
        void GetCell(int column, TVirtualCell& cell) override {
            // Int and Float are copied whatever the Kind; text comes from the row's Owned field.
            const TVirtualCell& c = S.Rows[Pos].Cells[column];
            cell.Kind = c.Kind;
            cell.Int = c.Int;
            cell.Float = c.Float;
            cell.Bytes = c.Owned;
        }

    private:
        bool Matches(const Row& r) const {
            for (const auto& c : F) {
                const TVirtualCell& v = r.Cells[c.Column];
                // A null on either side fails the condition.
                if (v.Kind == vcNull || c.Value.Kind == vcNull) return false;
                // Only integer-to-integer conditions are tested here; any other pair leaves the
                // row in.
                if (v.Kind == vcInteger && c.Value.Kind == vcInteger) {
                    const int64_t a = v.Int, b = c.Value.Int;
                    // An operation not listed is treated as not-equal. For example, ID = 3 on the
                    // row with ID 2 gives a == b false, which drops the row.
                    const bool ok = c.Operation == voEqual          ? a == b
                                    : c.Operation == voGreater      ? a > b
                                    : c.Operation == voLess         ? a < b
                                    : c.Operation == voGreaterEqual ? a >= b
                                    : c.Operation == voLessEqual    ? a <= b
                                                                    : a != b;
                    if (!ok) return false;
                }
            }
            return true;
        }
        MemorySource& S;
        std::vector<TVirtualCondition> F;
        int64_t Pos = -1;
    };

    std::unique_ptr<TVirtualScan> Open(const std::vector<TVirtualCondition>& filter) override {
        Filters.push_back(filter);
        return std::make_unique<Scan>(*this, filter);
    }
    int64_t Insert(const std::vector<TVirtualCell>& values) override {
        Row r;
        for (const auto& v : values) r.Cells.push_back(Own(v));
        Rows.push_back(r);
        // The new size is the new row's 1-based bookmark, the same Pos + 1 a scan would report for
        // it.
        return static_cast<int64_t>(Rows.size());
    }
    void Update(int64_t bookmark, const std::vector<TVirtualCell>& values) override {
        // at throws std::out_of_range on a bookmark outside the rows.
        Row& r = Rows.at(bookmark - 1);
        r.Cells.clear();
        for (const auto& v : values) r.Cells.push_back(Own(v));
    }
    void Delete(int64_t bookmark) override { Rows.at(bookmark - 1).Deleted = true; }
    int64_t EstimatedRows() override { return static_cast<int64_t>(Rows.size()); }

    // Copies the cell's Bytes text into Owned and empties Bytes, so a stored cell carries text
    // only in Owned.
    static TVirtualCell Own(const TVirtualCell& v) {
        TVirtualCell c = v;
        c.Owned = std::string(v.Bytes);
        c.Bytes = {};
        return c;
    }
    static TVirtualCell Int(int64_t i) {
        TVirtualCell c;
        c.Kind = vcInteger;
        c.Int = i;
        return c;
    }
    static TVirtualCell Text(const std::string& s) {
        TVirtualCell c;
        c.Kind = vcText;
        c.Owned = s;
        return c;
    }
};

class VirtualTables : public ::testing::Test {
protected:
    void SetUp() override {
        people = std::make_shared<MemorySource>();
        // The name in the declaration is VT; queries use the registered name, matched without
        // regard to case, so People is queried as people.
        people->Decl = "CREATE TABLE VT(ID INTEGER, NAME VARCHAR(20), AMOUNT NUMERIC(10, 2), ACTIVE BOOLEAN)";
        const char* names[] = {"Ann", "Bob", "Cid", "Dee"};
        for (int i = 0; i < 4; ++i)
            people->Rows.push_back(
                {false,
                 {MemorySource::Int(i + 1), MemorySource::Text(names[i]),
                  MemorySource::Text(i == 2 ? "12345678901234567.89" : "1.50"), MemorySource::Int(i % 2)}});
        orders = std::make_shared<MemorySource>();
        orders->Decl = "CREATE TABLE VT(PERSON INTEGER, ITEM VARCHAR(10))";
        // Ann (1) ordered tea and jam, and Cid (3) a pen; Bob and Dee ordered nothing.
        for (auto [p, item] : std::vector<std::pair<int, const char*>>{{1, "tea"}, {1, "jam"}, {3, "pen"}})
            orders->Rows.push_back({false, {MemorySource::Int(p), MemorySource::Text(item)}});

        vc.Open();
        vc.RegisterTable("main", "People", people);
        vc.RegisterTable("main", "orders", orders);
        for (const auto& e : vc.Tables()) vc.CreateVirtualTable(e);
    }

    std::unique_ptr<TDACursor> Run(const std::string& sql, std::vector<TDAParam> params = {}) {
        auto st = vc.CreateStatement();
        st->Prepare(sql, {});
        int64_t affected = 0;
        auto cur = st->Execute(params, 50, affected);
        lastAffected = affected;
        statements.push_back(std::move(st));  // keep the statement alive while the cursor is read
        return cur;
    }

    std::vector<std::vector<std::string>> Rows(const std::string& sql) {
        auto cur = Run(sql);
        std::vector<std::vector<std::string>> out;
        std::vector<TDAValue> row;
        while (cur->Fetch(row)) {
            std::vector<std::string> r;
            // Nulls become "<null>"; other values keep their Data text.
            for (const auto& v : row) r.push_back(v.IsNull ? "<null>" : v.Data);
            out.push_back(r);
        }
        return out;
    }

    std::shared_ptr<MemorySource> people, orders;
    TCRVirtualConnection vc;
    std::vector<std::unique_ptr<TDAStatement>> statements;
    int64_t lastAffected = 0;
};

}  // namespace

TEST_F(VirtualTables, SelectKeepsExactTextAndTypesTheFields) {
    auto cur = Run("select ID, NAME, AMOUNT, ACTIVE from people where ID = 3");
    ASSERT_EQ(cur->Fields().size(), 4u);
    EXPECT_EQ(cur->Fields()[0].DataType, TFieldType::ftInteger);
    EXPECT_EQ(cur->Fields()[1].DataType, TFieldType::ftString);
    EXPECT_EQ(cur->Fields()[1].Size, 20);
    EXPECT_EQ(cur->Fields()[2].Precision, 10);
    EXPECT_EQ(cur->Fields()[2].Scale, 2);
    EXPECT_EQ(cur->Fields()[3].DataType, TFieldType::ftBoolean);
    std::vector<TDAValue> row;
    ASSERT_TRUE(cur->Fetch(row));
    EXPECT_EQ(row[2].Data, "12345678901234567.89");  // no trip through a double
    EXPECT_EQ(row[3].Data, "False");
    EXPECT_FALSE(cur->Fetch(row));
    // The equality reached the row source.
    ASSERT_FALSE(people->Filters.empty());
    ASSERT_EQ(people->Filters.back().size(), 1u);
    EXPECT_EQ(people->Filters.back()[0].Column, 0);
    EXPECT_EQ(people->Filters.back()[0].Operation, voEqual);
    // Column 0 is ID; the engine passed ID = 3 to the scan as an integer condition.
    EXPECT_EQ(people->Filters.back()[0].Value.Int, 3);
}

TEST_F(VirtualTables, JoinsSelfJoinsAndAggregates) {
    EXPECT_EQ(Rows("select p.NAME, o.ITEM from people p join orders o on o.PERSON = p.ID order by o.ITEM"),
              (std::vector<std::vector<std::string>>{{"Ann", "jam"}, {"Cid", "pen"}, {"Ann", "tea"}}));
    // Four people give 4 * 3 / 2 = 6 pairs with a.ID < b.ID.
    EXPECT_EQ(Rows("select count(*) from people a, people b where a.ID < b.ID"),
              (std::vector<std::vector<std::string>>{{"6"}}));
    // Only Cid's 12345678901234567.89 is over 100; the others are 1.50.
    EXPECT_EQ(Rows("select NAME from people where AMOUNT > 100"), (std::vector<std::vector<std::string>>{{"Cid"}}));
    EXPECT_EQ(Rows("select count(1) from (select * from people where ID >= 2) a"),
              (std::vector<std::vector<std::string>>{{"3"}}));
}

TEST_F(VirtualTables, WritesGoThroughTheRowSource) {
    TDAParam id{"id", TFieldType::ftInteger, TDAValue::Of("9")};
    TDAParam name{"name", TFieldType::ftString, TDAValue::Of("Eve")};
    Run("insert into people (ID, NAME) values (:id, :name)", {id, name});
    EXPECT_EQ(lastAffected, 1);
    ASSERT_EQ(people->Rows.size(), 5u);
    EXPECT_EQ(people->Rows[4].Cells[1].Owned, "Eve");
    // AMOUNT is left out of the insert and arrives as a null cell.
    EXPECT_EQ(people->Rows[4].Cells[2].Kind, vcNull);

    Run("update people set NAME = 'Bo' where ID = 2");
    EXPECT_EQ(lastAffected, 1);
    EXPECT_EQ(people->Rows[1].Cells[1].Owned, "Bo");
    // IDs 3, 4 and the inserted 9 match, so three rows are flagged deleted while their slots stay
    // in Rows.
    Run("delete from people where ID > 2");
    EXPECT_EQ(lastAffected, 3);
    EXPECT_EQ(Rows("select NAME from people order by ID"), (std::vector<std::vector<std::string>>{{"Ann"}, {"Bo"}}));
}

TEST_F(VirtualTables, RegistryRulesAndErrors) {
    // The name differs only by case from People, so it counts as a duplicate.
    EXPECT_THROW(vc.RegisterTable("main", "PEOPLE", people), std::runtime_error);
    try {
        vc.RegisterTable("main", "", people);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Table name cannot be empty");
    }
    EXPECT_THROW(Run("select * from nowhere"), std::runtime_error);
    // Unregistering removes the table both from lookup and from SQL.
    vc.UnregisterTable("main", "orders");
    EXPECT_EQ(vc.FindTable("orders"), nullptr);
    EXPECT_THROW(Run("select * from orders"), std::runtime_error);
    auto other = std::make_shared<MemorySource>();
    other->Decl = "CREATE TABLE VT(X INTEGER)";
    vc.RegisterTable("arch", "old", other);
    // The new entry is the last one in Tables(), and it needs a virtual table of its own before
    // the query.
    vc.CreateVirtualTable(vc.Tables().back());
    // The empty source counts 0, and the table is reached as schema.table.
    EXPECT_EQ(Rows("select count(*) from arch.old"), (std::vector<std::vector<std::string>>{{"0"}}));
}
