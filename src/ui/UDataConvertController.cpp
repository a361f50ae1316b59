/*
 * Wraps the load and save steps of every wizard controller and supplies helpers for combo boxes.
 * LoadSessionOptions sets FLoading for the duration of LoadFromOptions, so ViewChanged skips
 * signals raised while controls are filled.
 */
#include "ui/UDataConvertController.h"

#include "core/ULogger.h"
#include "ui/UDBLogonForm.h"

#include <QComboBox>

#include <stdexcept>

void TDataConvertController::LoadSessionOptions() {
    FLoading = true;
    try {
        LoadFromOptions();
    } catch (const std::exception& e) {
        // Clears the flag before rethrowing, so a failed load does not leave change handlers
        // muted.
        FLoading = false;
        TLog::Global().Error(std::string("Class: ") + ClassName() + ".LoadSessionOptions, " + e.what());
        throw std::runtime_error("Can not load session");
    }
    FLoading = false;
}

void TDataConvertController::SaveSessionOptions() {
    try {
        SaveToOptions();
    } catch (const std::exception& e) {
        TLog::Global().Error(std::string("Class: ") + ClassName() + ".SaveSessionOptions, " + e.what());
        throw std::runtime_error("Can not save session");
    }
}

void TDataConvertController::SaveAndNotify() {
    SaveSessionOptions();
    DoChange();
}

void TDataConvertController::ViewChanged() {
    if (FLoading) return;
    // Calls SaveToOptions directly, so its errors propagate unwrapped, unlike SaveAndNotify.
    SaveToOptions();
    DoChange();
}

void TDataConvertController::DoChange() {
    if (OnChange) OnChange();
}

void TDataConvertController::Message(QWidget* page, const std::string& text) const {
    ShowMessageBox(page, "Brindlemoor", Q(text));
}

int FindItemNoCase(const QComboBox* box, const std::string& text) {
    const QString t = Q(text);
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).compare(t, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

std::string TextOf(const QComboBox* box) { return S(box->currentText()); }
