/*
 * Assembles a conversion session from six option models and drives it. The constructor asks the
 * factory for the source set, dest set and item map for one convert type, wires the map to both
 * sets, and keeps all six in Models, which owns them. Saving, loading, comparing and logging all
 * walk Models in that order. ConfigOne and AfterConvertOne bracket the conversion of one item,
 * which goes through a convert item created on first use.
 */
#include "session/UConvertSession.h"

#include "core/UClassRegistry.h"
#include "core/ULogger.h"
#include "platform/UFolders.h"
#include "session/UConvertSessionObjectFactory.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TConvertSession::TConvertSession(TConvertSessionObjectFactory& factory,
                                 std::unique_ptr<TConvertTypeOptions> convertTypeOptions)
    : FFactory(factory) {
    // A null argument gets default convert type options.
    if (!convertTypeOptions) convertTypeOptions = std::make_unique<TConvertTypeOptions>();
    const TConvertTypeOptions& cto = *convertTypeOptions;
    std::unique_ptr<TSourceSetOptions> source = factory.NewSourceSetOptions(cto);
    std::unique_ptr<TDestSetOptions> dest = factory.NewDestSetOptions(cto);
    std::unique_ptr<TItemMapOptions> itemMap = factory.NewItemMapOptions(cto);
    itemMap->SetSourceSet(source.get());
    itemMap->SetDestSet(dest.get());

    // The raw pointers are taken before their owners move into Models, so they stay valid as long
    // as Models lives.
    ConvertTypeOptions = convertTypeOptions.get();
    SourceSetOptions = source.get();
    DestSetOptions = dest.get();
    ItemMapOptions = itemMap.get();
    auto rows = std::make_unique<TConvertRowsSelectOptions>();
    auto misc = std::make_unique<TConvertMiscOptions>();
    RowsSelectOptions = rows.get();
    MiscOptions = misc.get();
    // The position in Models fixes the order of writing and loading and how Equals pairs models.
    Models.push_back(std::move(convertTypeOptions));
    Models.push_back(std::move(source));
    Models.push_back(std::move(dest));
    Models.push_back(std::move(itemMap));
    Models.push_back(std::move(rows));
    Models.push_back(std::move(misc));
}

TConvertSession::~TConvertSession() {
    // The convert item is freed first, before the models whose options ConfigOne handed to it.
    FConvertItem.reset();
    // Free in reverse order of creation: the item map refers to both sets.
    while (!Models.empty()) Models.pop_back();
}

void TConvertSession::SaveToFile(const std::string& fileName) { TTaskSession::SaveToFile(fileName); }

void TConvertSession::WriteModels(const std::string& fileName, const std::string& section) {
    for (const auto& model : Models) model->SaveToFile(fileName, section);
}

void TConvertSession::WriteTo(const std::string& fileName) {
    if (SectionName.empty()) SectionName = DefaultSectionName;
    // Models are written into the temporary name that WriteAtomically passes, all into one
    // section.
    WriteAtomically(fileName, [&](const std::string& temporary) { WriteModels(temporary, SectionName); });
}

void TConvertSession::LoadFromFile(const std::string& fileName) {
    TTaskSession::LoadFromFile(fileName);
    if (SectionName.empty()) SectionName = DefaultSectionName;
    for (const auto& model : Models) {
        model->LoadFromFile(fileName, SectionName);
        // Each model finishes its own load before the next one loads, so both sets are ready
        // before the item map.
        model->AfterLoad();
    }
    // With no stored type, the type comes from the file's extension, passed with its dot (".abc").
    if (ConvertTypeOptions->ConvertType.empty())
        ConvertTypeOptions->ConvertType =
            FFactory.ConvertTypeOfExtension(std::filesystem::path(fileName).extension().string());
}

bool TConvertSession::Equals(const TTaskSession& other) const {
    const auto* o = dynamic_cast<const TConvertSession*>(&other);
    // Models are compared pairwise by position.
    if (!o || o->Models.size() != Models.size()) return false;
    for (size_t i = 0; i < Models.size(); ++i)
        if (!Models[i]->Equals(*o->Models[i])) return false;
    return true;
}

bool TConvertSession::IsBlank() const {
    // Blank means never saved and either without a destination or without items.
    return FileName.empty() && (DestSetOptions->GetDestDescription().empty() || ItemCount() == 0);
}

std::unique_ptr<TTaskSession> TConvertSession::NewEmptyLike() const {
    return FFactory.NewSession(*ConvertTypeOptions->Clone());
}

std::string TConvertSession::Describe() const {
    return "From : " + SourceSetOptions->GetSourceDescription() + "\r\n" +
           "To : " + DestSetOptions->GetDestDescription();
}

int TConvertSession::ItemCount() const { return ItemMapOptions->ItemCount(); }

TConvertItemBase& TConvertSession::ConvertItem() {
    if (!FConvertItem) {
        std::unique_ptr<TObject> obj = CreateObject(ConvertItemClassName);
        auto* item = dynamic_cast<TConvertItemBase*>(obj.get());
        // When the cast fails, obj still owns the object; ownership moves to FConvertItem only
        // after the check.
        if (!item) RaiseCastError("TObject", "TConvertItemBase", obj->ClassName());
        obj.release();
        FConvertItem.reset(item);
    }
    return *FConvertItem;
}

void TConvertSession::ConfigOne(int index) {
    // The item map configures item index before the current source and dest options are read for
    // it.
    ItemMapOptions->ConfigItem(index);
    for (const auto& model : Models) TLog::Global().Debug(model->Describe());
    ConvertItem().SetOptions(SourceSetOptions->CurrentSourceOptions(), DestSetOptions->CurrentDestOptions(),
                             RowsSelectOptions, MiscOptions);
}

bool TConvertSession::HasDataToConvert() const { return DestSetOptions->HasDataToConvert(); }

void TConvertSession::AfterConvertOne(int index) { ItemMapOptions->AfterConvertItem(index); }

std::string TConvertSession::RunningCopyFileName() const {
    return AppDataFolder("Brindlemoor") + "recent." + DefaultExt;
}

void TConvertSession::WriteRunningCopy() {
    std::string file;
    try {
        file = RunningCopyFileName();
        // Creating the file with one line first checks that it can be written; on failure this is
        // logged and nothing more is done.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot open the file for writing");
        out << "\r\n";
        out.close();
        if (!out) throw std::runtime_error("cannot write the file");
    } catch (const std::exception& e) {
        TLog::Global().Debug("Cannot create template session file \"" + file + "\": " + e.what());
        return;
    }
    try {
        WriteTo(file);
        // The written copy is read back whole into the debug log.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        TLog::Global().Debug(text.str());
    } catch (const std::exception& e) {
        TLog::Global().Debug(std::string("Cannot dump session file: ") + e.what());
    }
}
