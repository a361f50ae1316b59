#include "dal/UDASqlText.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using Names = std::vector<std::string>;

TEST(SqlText, ParamNames) {
    // A repeated name is reported once, in order of first use. A quoted name comes back without
    // its quotes, and a doubled '' keeps the string open, so ":no" stays inside it.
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
    // A "/" alone on a line ends a statement like ";". The semicolons in the procedure body do not
    // split it, and a lone ";" gives no statement.
    const std::string script = "-- leading comment\n"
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
    // A leading comment stays with the statement it precedes.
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

TEST(SqlText, BracketsAndBackticksQuoteNames) {
    const auto st = SplitScript("select [a;b], `c;d` from [t;u];select 2");
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(st[0].Text, "select [a;b], `c;d` from [t;u]");
    EXPECT_EQ(ParseParamNames("select [x:y] from t where a = :p"), (Names{"p"}));
}

TEST(SqlText, AnUnterminatedCommentFailsTheScript) {
    for (const std::string script : {"select 1; /* never closed\nselect 2;", "/*", "select 1 /* x"}) {
        const std::string err = bmtest::ErrorOf([&] { SplitScript(script); });
        EXPECT_NE(err.find("The comment \"/*\" opened at line"), std::string::npos) << script << ": " << err;
    }
    // A closed one, and a "--" comment at the end, are fine.
    EXPECT_EQ(SplitScript("select 1 /* x */").size(), 1u);
    EXPECT_EQ(SplitScript("select 1 -- x").size(), 1u);
}

TEST(SqlText, PiecewiseSplittingGivesTheSameStatements) {
    // Every way of cutting the script into two pieces, and byte by byte.
    const std::string script =
        "-- c\ncreate table a (x int);\ninsert into a values ('it''s; ok'); insert into [b;c] values (\"q\"\"\");\n"
        "/* ; */ create or replace procedure p as\nbegin\n  null;\nend;\n/\nselect 1\n/\n  ;\ndelete from a";
    const auto whole = SplitScript(script);
    ASSERT_EQ(whole.size(), 6u);
    auto same = [&](const std::vector<TScriptStatement>& got) {
        ASSERT_EQ(got.size(), whole.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Text, whole[i].Text);
            EXPECT_EQ(got[i].Line, whole[i].Line);
        }
    };
    // Cuts run from 0 to the full length, so an empty first or last piece is fed too. The doubled
    // quotes '' and "" let a cut fall between the two quote characters.
    for (size_t cut = 0; cut <= script.size(); ++cut) {
        SCOPED_TRACE(cut);
        // The argument is the statement byte limit, as the over-limit case below shows with 100.
        TScriptSplitter s(1000);
        s.Feed(script.substr(0, cut));
        s.Feed(script.substr(cut));
        s.Finish();
        std::vector<TScriptStatement> got;
        for (TScriptStatement st; s.Next(st);) got.push_back(st);
        same(got);
    }
    TScriptSplitter s(1000);
    for (char c : script) s.Feed(std::string(1, c));
    s.Finish();
    std::vector<TScriptStatement> got;
    for (TScriptStatement st; s.Next(st);) got.push_back(st);
    same(got);
}

TEST(SqlText, AStatementOverTheLimitIsRefusedWithoutReadingOn) {
    TScriptSplitter s(100);
    s.Feed("select 1;\n");
    const std::string err = bmtest::ErrorOf([&] {
        // 1000 pieces of ten zero bytes make 10000 bytes, and a Feed call must throw once the
        // second statement passes 100.
        for (int i = 0; i < 1000; ++i) s.Feed(std::string(10, '\0'));
    });
    EXPECT_NE(err.find("The statement starting at line 2 is longer than 100 bytes"), std::string::npos) << err;
    TScriptStatement st;
    // The statement finished before the limit was hit can still be taken after the error.
    ASSERT_TRUE(s.Next(st));
    EXPECT_EQ(st.Text, "select 1");
}
