/*
 * Two controllers that tie summary-page widgets to option objects; values are copied only when
 * SaveToOptions or LoadFromOptions is called. The rows controller shows the count, skip and label
 * widgets only when the combo is off its first item. It reports every widget change through
 * ViewChanged. The misc controller copies the error allowance and the log file name. Whenever the
 * user edits the log name, it checks it through PrepareLogFile.
 */
#include "ui/UConvertRowsSelectController.h"

#include "session/UConvertMiscOptions.h"
#include "session/UConvertRowsSelectOptions.h"
#include "ui/UWizardDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

TConvertRowsSelectController::TConvertRowsSelectController(TWizardDlg* page, TConvertRowsSelectOptions* options)
    : FOptions(options),
      FRows(page->Control<QComboBox>("cbbConvertRows")),
      FConvertRows(page->Control<QSpinBox>("edtConvertRows")),
      FSkipRows(page->Control<QSpinBox>("edtSkipRows")),
      FSkipLabel(page->Control<QLabel>("lblSkipRows")) {
    // Index 0 hides the part boxes, so the page starts with them hidden.
    FRows->setCurrentIndex(0);
    ApplyVisibility();
    QObject::connect(FRows, &QComboBox::currentIndexChanged, page, [this] {
        ApplyVisibility();
        ViewChanged();
    });
    QObject::connect(FConvertRows, &QSpinBox::valueChanged, page, [this] { ViewChanged(); });
    QObject::connect(FSkipRows, &QSpinBox::valueChanged, page, [this] { ViewChanged(); });
}

void TConvertRowsSelectController::ApplyVisibility() {
    const bool part = FRows->currentIndex() != 0;
    FConvertRows->setVisible(part);
    FSkipRows->setVisible(part);
    FSkipLabel->setVisible(part);
}

void TConvertRowsSelectController::SaveToOptions() {
    FOptions->LoadRowsType = TextOf(FRows);
    // A row count is stored only for a choice other than "All"; with "All" it becomes 0 whatever
    // the hidden box holds, while SkipRows is stored either way.
    FOptions->LoadRows = FOptions->LoadRowsType != "All" ? FConvertRows->value() : 0;
    FOptions->SkipRows = FSkipRows->value();
}

void TConvertRowsSelectController::LoadFromOptions() {
    // If the stored type is not in the combo, the current choice stays. Visibility is applied here
    // explicitly because setting the same index emits no change signal.
    const int i = FindItemNoCase(FRows, FOptions->LoadRowsType);
    if (i >= 0) FRows->setCurrentIndex(i);
    ApplyVisibility();
    FConvertRows->setValue(FOptions->LoadRows);
    FSkipRows->setValue(FOptions->SkipRows);
}

// ---- TConvertMiscController

TConvertMiscController::TConvertMiscController(TWizardDlg* page, TConvertMiscOptions* options)
    : FPage(page),
      FOptions(options),
      FErrors(page->Control<QSpinBox>("edtErrorsToAllow")),
      FLogFile(page->Control<QLineEdit>("edtLogFile")) {
    // FLoading suppresses the check only for the name proposed below; LoadFromOptions does not set
    // it, so a loaded name is checked too.
    QObject::connect(FLogFile, &QLineEdit::textChanged, page, [this] {
        if (!FLoading) CheckLogFile();
    });
    // Proposed, not yet chosen: an existing log of today keeps its lines
    // (a run appends to it).
    FLoading = true;
    FLogFile->setText(Q(TConvertMiscOptions::ProposedLogFile()));
    FLoading = false;
}

void TConvertMiscController::CheckLogFile() {
    const std::string name = S(FLogFile->text());
    // An empty name is accepted without a check.
    if (name.empty()) return;
    std::string message;
    // On failure the message is shown and the box cleared; the clear fires textChanged with an
    // empty name, which returns at the check above.
    if (!TConvertMiscOptions::PrepareLogFile(name, message)) {
        Message(FPage, message);
        FLogFile->clear();
    }
}

void TConvertMiscController::SaveToOptions() {
    FOptions->ErrorsToAllow = FErrors->value();
    FOptions->LogFile = S(FLogFile->text());
}

void TConvertMiscController::LoadFromOptions() {
    FErrors->setValue(FOptions->ErrorsToAllow);
    FLogFile->setText(Q(FOptions->LogFile));
}
