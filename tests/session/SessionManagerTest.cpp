/*
 * Tests of the manager that asks whether to save a session before it is closed. The fixture
 * replaces the manager's yes/no question, save dialog and batch-file callbacks with recorders that
 * return preset answers. Each test can therefore check the text shown, the dialog request and the
 * files passed on, without any user interface. A session is saved through the dialog only after a
 * yes, and a cancelled dialog saves nothing.
 */
#include "session/UDEViDISessionObjectFactory.h"
#include "session/USessionManager.h"
#include "SessionTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using sessiontest::Lines;

namespace {

class SavePrompt : public ::testing::Test {
protected:
    TDEViDISessionObjectFactory Factory;
    bmtest::TempDir Dir;
    TSessionManager Manager;
    std::vector<std::string> Questions;
    std::vector<TSessionManager::TSaveDialogRequest> Requests;
    std::vector<std::string> BatchFiles;
    bool AnswerYes = true;
    TSessionManager::TSaveDialogAnswer DialogAnswer;

    // The callbacks must be set before any `PromptSave`, because each question, dialog and batch
    // file is seen only through them.
    void SetUp() override {
        Manager.AskYesNo = [this](const std::string& q) {
            Questions.push_back(q);
            return AnswerYes;
        };
        Manager.ShowSaveDialog = [this](const TSessionManager::TSaveDialogRequest& r) {
            Requests.push_back(r);
            return DialogAnswer;
        };
        Manager.MakeBatchFile = [this](const std::string& f) { BatchFiles.push_back(f); };
    }

    // Writes a file with just six keys. A session loaded from it still counts as changed, because
    // saving would add the missing keys.
    std::unique_ptr<TConvertSession> Open(const std::string& name) {
        const std::string f = Dir.file(name);
        bmtest::WriteFile(f, Lines({"[Load]", "ConvertType=TableToTable", "SourceType=Table", "DestType=Table",
                                    "SourceTable=ORDERS", "DestTable=ORDERS_COPY"}));
        return Factory.OpenSessionFile(f);
    }
};

}  // namespace

TEST_F(SavePrompt, BlankOrUnchangedSessionsAreNotAskedAbout) {
    auto blank = Factory.NewSession(*TConvertTypeOptions::FromConvertType("TableSetToTableSet"));
    // A blank set session has nothing worth saving, so no question is asked.
    EXPECT_FALSE(Manager.PromptSave(*blank));
    auto loaded = Open("a.uld");
    // Saving over its own file adds the missing keys, and after that the loaded session no longer
    // counts as changed.
    loaded->SaveToFile(loaded->FileName);  // now every key is in the file
    EXPECT_FALSE(Manager.PromptSave(*loaded));
    EXPECT_TRUE(Questions.empty());
}

TEST_F(SavePrompt, ChangedSessionIsAskedAboutAndSavedThroughTheDialog) {
    auto s = Open("a.uld");
    s->SaveToFile(s->FileName);
    s->MiscOptions->ErrorsToAllow = 9;
    AnswerYes = false;
    // Answering no returns false and opens no dialog.
    EXPECT_FALSE(Manager.PromptSave(*s));
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0], "Save changed session now?\r\n" + Dir.file("a.uld"));
    EXPECT_TRUE(Requests.empty());

    AnswerYes = true;
    // The dialog accepts with a new name. The session then takes that name, and the batch-file
    // callback gets the same file.
    DialogAnswer = {true, Dir.file("b.uld"), true};
    EXPECT_TRUE(Manager.PromptSave(*s));
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Title, "Save Session (" + Dir.file("a.uld") + ")");
    EXPECT_EQ(Requests[0].FileName, Dir.file("a.uld"));
    EXPECT_EQ(Requests[0].FileFilter, "Import From Table Session(*.uld)|*.uld");
    EXPECT_EQ(Requests[0].DefaultExt, "uld");
    EXPECT_EQ(s->FileName, Dir.file("b.uld"));
    EXPECT_EQ(BatchFiles, std::vector<std::string>{Dir.file("b.uld")});
    EXPECT_FALSE(s->HasChanges());

    // Cancelled dialog: nothing saved.
    s->MiscOptions->ErrorsToAllow = 10;
    // A default answer is a cancelled dialog, so `PromptSave` returns false and the change stays
    // pending.
    DialogAnswer = {};
    EXPECT_FALSE(Manager.PromptSave(*s));
    EXPECT_TRUE(s->HasChanges());
}

TEST_F(SavePrompt, UnsavedSessionIsNamedByItsDescription) {
    auto s = Open("a.uld");
    s->FileName.clear();
    EXPECT_FALSE(s->IsBlank());
    EXPECT_TRUE(TSessionManager::IsChanged(*s));
    EXPECT_EQ(TSessionManager::SaveQuestion(*s),
              "Save changed session now?\r\nFrom : DB: , Table: ORDERS\r\nTo : DB: , Table: ORDERS_COPY");
    // The dialog title joins the two description lines with two spaces instead of CR LF.
    EXPECT_EQ(TSessionManager::SaveDialogTitle(*s),
              "Save Session (From : DB: , Table: ORDERS  To : DB: , Table: ORDERS_COPY)");
}
