// The SQL engine's plans over row sources that answer conditions on a
// column through an index: equality on that column is handed to the
// source value by value (IN lists, OR terms, the inner side of a join)
// instead of one scan of every record, and the rows are those of the plan
// without the index.
#include "dal/UCRVirtualConnection.h"
#include "dal/UUniQuery.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Rows (K, V) = (i % Modulo, i); conditions on K are answered "through an
// index" when Indexed is set; every scan's conditions are recorded.
class NumberSource : public TVirtualRowSource {
public:
    NumberSource(int rows, int modulo, bool indexed) : Count(rows), Modulo(modulo), Indexed(indexed) {}
    int Count, Modulo;
    bool Indexed;
    std::vector<std::vector<TVirtualCondition>> Filters;

    std::string Declaration() override { return "CREATE TABLE VT(K INTEGER, V INTEGER)"; }
    class Scan : public TVirtualScan {
    public:
        Scan(NumberSource& s, std::vector<TVirtualCondition> f) : S(s), F(std::move(f)) {}
        bool Next() override {
            while (++Pos < S.Count)
                if (Matches()) return true;
            return false;
        }
        int64_t Bookmark() override { return Pos + 1; }
        void GetCell(int column, TVirtualCell& cell) override {
            cell.Kind = vcInteger;
            cell.Int = column == 0 ? Pos % S.Modulo : Pos;
        }

    private:
        bool Matches() const {
            for (const auto& c : F) {
                if (c.Value.Kind != vcInteger || c.Operation != voEqual) continue;
                if ((c.Column == 0 ? Pos % S.Modulo : Pos) != c.Value.Int) return false;
            }
            return true;
        }
        NumberSource& S;
        std::vector<TVirtualCondition> F;
        int64_t Pos = -1;
    };
    std::unique_ptr<TVirtualScan> Open(const std::vector<TVirtualCondition>& filter) override {
        Filters.push_back(filter);
        return std::make_unique<Scan>(*this, filter);
    }
    int64_t Insert(const std::vector<TVirtualCell>&) override { return 0; }
    void Update(int64_t, const std::vector<TVirtualCell>&) override {}
    void Delete(int64_t) override {}
    int64_t EstimatedRows() override { return Count; }
    bool AnswersByIndex(int column, int operation) override {
        return Indexed && column == 0 && operation != voNotEqual;
    }
    // Scans that were handed an equality on K.
    int Seeks() const {
        return int(std::count_if(Filters.begin(), Filters.end(), [](const auto& f) {
            return std::any_of(f.begin(), f.end(),
                               [](const TVirtualCondition& c) { return c.Column == 0 && c.Operation == voEqual; });
        }));
    }
};

struct TPlan {
    std::vector<std::string> Rows;
    int BigScans = 0, BigSeeks = 0;
};

TPlan RunPlan(bool indexed, const std::string& sql) {
    TCRVirtualConnection c;
    c.Open();
    auto big = std::make_shared<NumberSource>(20000, 1000, indexed);
    auto small = std::make_shared<NumberSource>(12, 1000, false);
    c.RegisterTable("main", "BIG", big);
    c.RegisterTable("main", "SMALL", small);
    for (const auto& e : c.Tables()) c.CreateVirtualTable(e);
    auto st = c.CreateStatement();
    st->Prepare(sql, {});
    int64_t affected = 0;
    auto cur = st->Execute({}, 100, affected);
    TPlan plan;
    std::vector<TDAValue> row;
    while (cur && cur->Fetch(row)) {
        std::string r;
        for (size_t i = 0; i < row.size(); ++i) r += (i ? "|" : "") + row[i].AsString();
        plan.Rows.push_back(r);
    }
    std::sort(plan.Rows.begin(), plan.Rows.end());
    plan.BigScans = int(big->Filters.size());
    plan.BigSeeks = big->Seeks();
    return plan;
}

}  // namespace

TEST(VirtualIndexCosts, EqualitiesOnAnIndexedColumnGoToTheIndexValueByValue) {
    struct Case {
        const char* sql;
        int seeksWithIndex;     // scans of BIG handed an equality on K
        int scansWithoutIndex;  // scans of BIG without the index
    };
    const Case cases[] = {
        // Without the index, value by value would read the table once per
        // value: one scan is cheaper.
        {"select K, V from BIG where K in (3, 500, 999, 7, 8, 9, 10, 11)", 8, 1},
        {"select K, V from BIG where K = 3 or K = 500 or K = 999", 3, 1},
        // The inner side of a join.
        {"select s.V, b.V from SMALL s join BIG b on b.K = s.V", 12, 12},
        {"select s.V, b.V from SMALL s, BIG b where b.K = s.V + 1 and s.V < 5", 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const TPlan with = RunPlan(true, c.sql), without = RunPlan(false, c.sql);
        EXPECT_EQ(with.Rows, without.Rows);
        EXPECT_FALSE(with.Rows.empty());
        EXPECT_EQ(with.BigSeeks, c.seeksWithIndex);
        EXPECT_EQ(with.BigScans, c.seeksWithIndex);
        EXPECT_EQ(without.BigScans, c.scansWithoutIndex);
    }
}
