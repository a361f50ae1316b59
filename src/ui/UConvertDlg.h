// The convert pages: the progress of the running item (bar, percent, status
// and error texts) and the output box, with Back, Stop, Close, Save Session
// and View. TOutputAllDlg adds the progress over the items of a set and a
// grid of per-table results (item, outcome, rows, destination).
// Button states: before a run Back, Close and Save Session are on and Stop
// and View off; while running only Stop is on; after a run all but Stop.
#pragma once

#include "ui/UWizardDlg.h"

class TGridModel;

class TConvertDlg : public TWizardDlg {
public:
    TConvertDlg(const char* name, bool batch, QWidget* parent = nullptr);

    std::function<void()> OnStop;
    std::function<void()> OnSaveSession;
    std::function<void()> OnView;

    virtual void BeginConvert();
    virtual void EndConvert();
    bool IsConverting() const { return FConverting; }
    // The per-table results of a set (null on the one-item page).
    TGridModel* ResultModel() const { return FResults; }

private:
    void Stop();
    TGridModel* FResults = nullptr;
    bool FConverting = false;
};

class TOutputDlg : public TConvertDlg {
public:
    explicit TOutputDlg(QWidget* parent = nullptr) : TConvertDlg("OutputDlg", false, parent) {}
};

class TOutputAllDlg : public TConvertDlg {
public:
    explicit TOutputAllDlg(QWidget* parent = nullptr) : TConvertDlg("OutputAllDlg", true, parent) {}
};
