/*
 * Builds, saves and loads the source half of a session. Init asks the session object factory for
 * source options by source type and keeps them typed; the N-item variant also asks it for a choice
 * options object. A one-item set passes save, load, compare and describe straight to its single
 * source options. An N-item set saves the choice first and then the source options; on load it
 * points the source options at the choice's first item. SelectItem later moves that same source
 * options object to another item in place.
 */
#include "session/USourceSetOptions.h"

#include "core/ULogger.h"
#include "core/UMyIniFile.h"
#include "session/UConvertSessionObjectFactory.h"
#include "session/USourceOptions.h"
#include "session/USourceSetChoiceOptions.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

template <class T>
std::unique_ptr<T> Typed(std::unique_ptr<TDataConvertModel> model, const char* base) {
    auto* typed = dynamic_cast<T*>(model.get());
    if (!typed) RaiseCastError("TDataConvertModel", base, model->ClassName());
    model.release();
    return std::unique_ptr<T>(typed);
}

// Reads the whole file as raw bytes; a file that cannot be opened gives empty text.
std::string FileText(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TSourceSetOptions::TSourceSetOptions() = default;
TSourceSetOptions::~TSourceSetOptions() = default;

void TSourceSetOptions::Init(TConvertSessionObjectFactory& factory, const std::string& sourceType,
                             const std::string& setType) {
    SourceType = sourceType;
    SetType = setType;
    // The source type picks the concrete source options class, and the set type is copied into it.
    SourceOptions = Typed<TSourceOptions>(factory.NewSourceOptions(sourceType), "TSourceOptions");
    SourceOptions->SetType = setType;
}

TDataConvertModel* TSourceSetOptions::CurrentSourceOptions() { return SourceOptions.get(); }

std::string T1ItemSourceSetOptions::GetSourceDescription() const { return SourceOptions->GetItemDescription(); }

void T1ItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    SourceOptions->SaveToFile(fileName, section);
}

void T1ItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    SourceOptions->LoadFromFile(fileName, section);
    // Loading only restores the settings; AfterLoad then reads the column names and the sample
    // rows for them.
    SourceOptions->AfterLoad();
}

bool T1ItemSourceSetOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = dynamic_cast<const T1ItemSourceSetOptions*>(&other);
    return o && SourceOptions->Equals(*o->SourceOptions);
}

std::string T1ItemSourceSetOptions::Describe() const { return SourceOptions->Describe(); }

TNItemSourceSetOptions::TNItemSourceSetOptions() = default;
TNItemSourceSetOptions::~TNItemSourceSetOptions() = default;

void TNItemSourceSetOptions::Init(TConvertSessionObjectFactory& factory, const std::string& sourceType,
                                  const std::string& setType) {
    TSourceSetOptions::Init(factory, sourceType, setType);
    // The choice options are made for the same source type as the source options.
    ChoiceOptions =
        Typed<TSourceSetChoiceOptions>(factory.NewSourceSetChoiceOptions(sourceType), "TSourceSetChoiceOptions");
}

void TNItemSourceSetOptions::SelectItem(int index) {
    ChoiceOptions->ApplyItem(*SourceOptions, index);
    // In an N-to-N set without column mapping, the column positions belong to the previous item,
    // so they are dropped before AfterLoad reads the new item's columns.
    if (SetType == "SetTypeNToN" && !SourceOptions->MapColumns) SourceOptions->SelectedColumns.clear();
    SourceOptions->AfterLoad();
}

int TNItemSourceSetOptions::ItemCount() const { return ChoiceOptions->ItemCount(); }

std::string TNItemSourceSetOptions::GetSourceDescription() const { return ChoiceOptions->SchemaOrDatabase(); }

void TNItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    ChoiceOptions->SaveToFile(fileName, section);
    SourceOptions->SaveToFile(fileName, section);
}

void TNItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    ChoiceOptions->LoadFromFile(fileName, section);
    // Source settings are read only for N-to-1, or for N-to-N when the raw file text contains
    // "MapColumns=" anywhere; otherwise the source options keep their defaults.
    if (SetType == "SetTypeNTo1" ||
        (SetType == "SetTypeNToN" && FileText(fileName).find("MapColumns=") != std::string::npos))
        SourceOptions->LoadFromFile(fileName, section);
    // The source options always start at the first item, and an empty item list gives an empty
    // name.
    SourceOptions->SetItemName(ChoiceOptions->FirstItem());
    // One table that cannot be read never keeps the set from loading: that
    // item fails with its reason when it runs, the others convert.
    try {
        SourceOptions->AfterLoad();
    } catch (const std::exception& e) {
        TLog::Global().Debug("TNItemSourceSetOptions.LoadFromFile, first item: " + std::string(e.what()));
    }
}

bool TNItemSourceSetOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = dynamic_cast<const TNItemSourceSetOptions*>(&other);
    return o && ChoiceOptions->Equals(*o->ChoiceOptions) && SourceOptions->Equals(*o->SourceOptions);
}

// Only the choice is refreshed here; the source options read their item in LoadFromFile or
// SelectItem.
void TNItemSourceSetOptions::AfterLoad() { ChoiceOptions->AfterLoad(); }

std::string TNItemSourceSetOptions::Describe() const { return SourceOptions->Describe(); }
