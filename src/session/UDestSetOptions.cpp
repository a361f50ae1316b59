/*
 * Builds the destination half of a session through the session object factory, then routes
 * persistence, comparison and description either to one destination item or to a schema container.
 * Init must run before any other call, because the other members dereference DestOptions and, in
 * the N-item form, ContainOptions. In the one-item form the item's own options are saved and
 * loaded. In the N-item form only the container is persisted, and SelectItem fills the one
 * DestOptions for each source item in turn.
 */
#include "session/UDestSetOptions.h"

#include "core/UClassRegistry.h"
#include "session/UConvertSessionObjectFactory.h"
#include "session/UDestOptions.h"
#include "session/UDestSetContainOptions.h"

namespace {

template <class T>
std::unique_ptr<T> Typed(std::unique_ptr<TDataConvertModel> model, const char* base) {
    auto* typed = dynamic_cast<T*>(model.get());
    // On a mismatch the error names the expected base and the product's actual class.
    if (!typed) RaiseCastError("TDataConvertModel", base, model->ClassName());
    // Ownership moves only after the cast succeeded; until then the original unique_ptr still owns
    // the object.
    model.release();
    return std::unique_ptr<T>(typed);
}

}  // namespace

TDestSetOptions::TDestSetOptions() = default;
TDestSetOptions::~TDestSetOptions() = default;

void TDestSetOptions::Init(TConvertSessionObjectFactory& factory, const std::string& destType) {
    DestType = destType;
    DestOptions = Typed<TDestOptions>(factory.NewDestOptions(destType), "TDestOptions");
}

bool TDestSetOptions::HasDataToConvert() const { return DestOptions->HasDataToConvert(); }

TDataConvertModel* TDestSetOptions::CurrentDestOptions() { return DestOptions.get(); }

std::string T1ItemDestSetOptions::GetDestDescription() const { return DestOptions->GetItemDescription(); }

void T1ItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    DestOptions->SaveToFile(fileName, section);
}

void T1ItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    DestOptions->LoadFromFile(fileName, section);
    // AfterLoad follows the load so the item's derived state matches the values just read.
    DestOptions->AfterLoad();
}

bool T1ItemDestSetOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = dynamic_cast<const T1ItemDestSetOptions*>(&other);
    return o && DestOptions->Equals(*o->DestOptions);
}

std::string T1ItemDestSetOptions::Describe() const { return DestOptions->Describe(); }

TNItemDestSetOptions::TNItemDestSetOptions() = default;
TNItemDestSetOptions::~TNItemDestSetOptions() = default;

void TNItemDestSetOptions::Init(TConvertSessionObjectFactory& factory, const std::string& destType) {
    TDestSetOptions::Init(factory, destType);
    ContainOptions =
        Typed<TDestSetContainOptions>(factory.NewDestSetContainOptions(destType), "TDestSetContainOptions");
}

void TNItemDestSetOptions::SelectItem(const TReferableItems& items) {
    // The container sets schema, table name and load type on the single DestOptions, which is
    // reused for every item.
    ContainOptions->ApplyItem(*DestOptions, items);
    DestOptions->AfterLoad();
}

std::string TNItemDestSetOptions::GetDestDescription() const { return ContainOptions->SchemaOrDatabase(); }

bool TNItemDestSetOptions::HasDataToConvert() const {
    // Before the first item is applied the batch load type decides.
    const auto* contain = dynamic_cast<const TSchemaContainOptions*>(ContainOptions.get());
    // For example, a batch load type of "Struct Only" yields false even while DestOptions holds no
    // table yet; any other batch type leaves the answer to the item.
    if (contain && contain->BatchOptions->LoadType == "Struct Only") return false;
    return DestOptions->HasDataToConvert();
}

void TNItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    // Only the container is written; per-item destination options come from it again when each
    // item is selected.
    ContainOptions->SaveToFile(fileName, section);
}

void TNItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    ContainOptions->LoadFromFile(fileName, section);
}

bool TNItemDestSetOptions::Equals(const TDataConvertModel& other) const {
    const auto* o = dynamic_cast<const TNItemDestSetOptions*>(&other);
    return o && ContainOptions->Equals(*o->ContainOptions);
}

// Refreshes the container's cached table list after a load.
void TNItemDestSetOptions::AfterLoad() { ContainOptions->AfterLoad(); }

std::string TNItemDestSetOptions::Describe() const { return DestOptions->Describe(); }
