#include "dal/UDASqlText.h"

#include <gtest/gtest.h>

using Names = std::vector<std::string>;

TEST(SqlText, ParamNames) {
    const std::pair<std::string, Names> cases[] = {
        {"insert into T (A, B) values (:A, :B_2)", {"A", "B_2"}},
        {"select * from t where a = :x or b = :X2 or c = :x", {"x", "X2"}},
        {"select ':notparam', \":alsonot\" from dual -- :comment\n where x = :real", {"real"}},
        {"select /* :c */ a::int, b := 1 from t", {}},
        {"update t set a = :\"Quoted Name\"", {"Quoted Name"}},
        {"select 'it''s :no' from t where a=:yes", {"yes"}},
    };
    for (const auto& [sql, names] : cases) EXPECT_EQ(ParseParamNames(sql), names) << sql;
}

TEST(SqlText, SplitScript) {
    const std::string script =
        "-- leading comment\n"
        "create table a (x int);\n"
        "insert into a values (1); insert into a values ('x;y');\n"
        "/* block comment ; with semicolon */\n"
        "create or replace procedure p as\n"
        "begin\n"
        "  null;\n"
        "end;\n"
        "/\n"
        "select \"odd;name\" from a\n"
        "/\n"
        "  ;\n"
        "delete from a where x = 1";
    const auto st = SplitScript(script);
    ASSERT_EQ(st.size(), 6u);
    EXPECT_EQ(st[0].Text, "-- leading comment\ncreate table a (x int)");
    EXPECT_EQ(st[1].Text, "insert into a values (1)");
    EXPECT_EQ(st[2].Text, "insert into a values ('x;y')");
    EXPECT_EQ(st[3].Text,
              "/* block comment ; with semicolon */\ncreate or replace procedure p as\nbegin\n  null;\nend;");
    EXPECT_EQ(st[4].Text, "select \"odd;name\" from a");
    EXPECT_EQ(st[5].Text, "delete from a where x = 1");
    EXPECT_EQ(st[1].Line, 3);
    EXPECT_EQ(st[4].Line, 10);
}

TEST(SqlText, EmptyAndCommentOnlyScripts) {
    EXPECT_TRUE(SplitScript("").empty());
    EXPECT_TRUE(SplitScript("  ;\n;\n-- nothing\n").empty());
    EXPECT_EQ(SplitScript("select 1").size(), 1u);
}
