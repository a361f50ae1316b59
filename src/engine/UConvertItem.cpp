// Preparing an item: source and destination options, the row window and the
// column check.
#include "engine/UConvertItem.h"

#include "core/UClassRegistry.h"
#include "core/ULogger.h"
#include "db/UParseText.h"
#include "session/UDestOptions.h"
#include "session/USourceOptions.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace {

// Each char is cast to unsigned char before tolower, because a negative char value is not a valid
// argument.
std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

TConvertItem::TConvertItem() : BadFileCreator(std::make_unique<TBadFileCreator>()) {}
TConvertItem::~TConvertItem() = default;

void TConvertItem::SetOptions(TDataConvertModel* sourceOptions, TDataConvertModel* destOptions,
                              TConvertRowsSelectOptions* rowsSelectOptions, TConvertMiscOptions* miscOptions) {
    // Options of another class cast to nullptr, and Prepare then throws.
    SourceOptions = dynamic_cast<TSourceOptions*>(sourceOptions);
    DestOptions = dynamic_cast<TDestOptions*>(destOptions);
    RowsSelectOptions = rowsSelectOptions;
    MiscOptions = miscOptions;
}

bool TConvertItem::SkipsWriterStart() const {
    return DestOptions && DestOptions->SharedWriter && !DestOptions->IsFirstItem;
}
bool TConvertItem::SkipsWriterEnd() const {
    return DestOptions && DestOptions->SharedWriter && !DestOptions->IsLastItem;
}

void TConvertItem::Prepare() {
    auto& log = TLog::Global();
    if (!SourceOptions) throw std::runtime_error("TConvertItem.Prepare Error no source options");
    if (!DestOptions) throw std::runtime_error("TConvertItem.Prepare Error no destination options");
    log.Debug("SourceOptions.PrepareConvert");
    SourceOptions->PrepareConvert();
    log.Debug("SourceOptions.DataReader");
    DataReader = SourceOptions->GetDataReader();
    if (!SkipsWriterStart()) {
        log.Debug("DestOptions.PrepareConvert");
        DestOptions->PrepareConvert();
        log.Debug("DestOptions.DataWriter");
        DataWriter = dynamic_cast<TDataWriter*>(DestOptions->DataWriter);
    }
    if (!DataWriter) throw std::runtime_error("TConvertItem.Prepare Error the destination has no writer");
    log.Debug("ConfigDataReaderWithConvertRowsSelectOptions");
    // The row window must be set up after DataReader is taken, because it wraps that reader.
    ConfigDataReaderWithConvertRowsSelectOptions();
    if (DataWriter->NeedsSourceTableStruct()) {
        log.Debug("FDataWriter.InitBySourceTableStruct");
        DataWriter->InitBySourceTableStruct(SourceOptions->TableStruct.get());
    }
    if (DataWriter->NeedsSourceSample()) {
        log.Debug("FDataWriter.ReadSourceSample");
        // The sample is first completed for empty columns, then reordered to the reader's column
        // order.
        DataWriter->ReadSourceSample(SampleInReadOrder(SampleForDetection()));
    }
    log.Debug(SourceOptions->Describe());
    log.Debug(DestOptions->Describe());
    log.Debug(DataReader->GetDescription());
    log.Debug(DataWriter->GetDescription());
}

TSampleRows TConvertItem::SampleForDetection() const {
    TSampleRows rows = SourceOptions->SampleRows;
    // The width comes from the first row. A shorter row counts as empty in the columns it lacks.
    if (rows.empty()) return rows;
    const size_t width = rows[0].size();
    std::vector<int> empty;
    for (size_t c = 0; c < width; ++c) {
        const bool any = std::any_of(rows.begin(), rows.end(), [c](const std::vector<std::string>& r) {
            // "N/A" in any letter case counts as empty.
            return c < r.size() && !r[c].empty() && !parsetext::EqualsNoCase(r[c], "N/A");
        });
        if (!any) empty.push_back(static_cast<int>(c));
    }
    if (empty.empty()) return rows;
    // A column whose first rows are all empty would be detected as nothing
    // and refuse every later value; its first filled value stands in.
    const std::vector<std::string> first = SourceOptions->FirstFilledValues(empty);
    std::vector<std::string> extra(width);
    // first[k] goes to column empty[k]. For example, empty {1,3} puts first[0] in column 1 and
    // first[1] in column 3, and every other cell of the extra row stays empty.
    for (size_t k = 0; k < empty.size(); ++k) extra[static_cast<size_t>(empty[k])] = first[k];
    rows.push_back(std::move(extra));
    return rows;
}

TSampleRows TConvertItem::SampleInReadOrder(const TSampleRows& rows) const {
    const auto& selected = SourceOptions->SelectedColumns;
    const size_t origin = SourceOptions->ColumnNames.size();
    // The sample is returned unchanged when nothing is selected, when it is empty, or when its
    // first row is not as wide as the source's full column list.
    if (selected.empty() || rows.empty() || rows[0].size() != origin) return rows;
    TSampleRows out;
    for (const auto& r : rows) {
        std::vector<std::string> p;
        // For example, selected {2,0} turns row {a,b,c} into {c,a}. Out-of-range indices give
        // empty values.
        for (int c : selected) p.push_back(c >= 0 && static_cast<size_t>(c) < r.size() ? r[c] : std::string());
        out.push_back(std::move(p));
    }
    return out;
}

void TConvertItem::ConfigDataReaderWithConvertRowsSelectOptions() {
    // The window applies only when LoadRowsType is "part", in any letter case.
    if (!RowsSelectOptions || Lower(RowsSelectOptions->LoadRowsType) != "part") return;
    const int count = DataReader->GetRecordCount();
    const int skip = RowsSelectOptions->SkipRows;
    // A count of 0 or less skips this check. With count 10, SkipRows 10 throws (10 < 11) and
    // SkipRows 9 passes.
    if (count > 0 && count < skip + 1)
        throw std::runtime_error("Error: Skip rows (" + std::to_string(skip) + ") >= Total rows (" +
                                 std::to_string(count) + ")");
    TDataReader* inner = DataReader;
    // When this is configured again, the existing window is unwrapped so that windows never nest.
    if (RowWindow && inner == RowWindow.get()) inner = RowWindow->Inner;
    // The window gets skip + 1 as its start, the same bound the count check above requires.
    RowWindow = std::make_unique<TPartRowDataReader>(inner, skip + 1, RowsSelectOptions->LoadRows);
    DataReader = RowWindow.get();
}

void TConvertItem::DoAfterDataReaderOpen() {
    const int r = DataReader->GetFieldCount();
    std::vector<std::string> names;
    for (int i = 0; i < r; ++i) names.push_back(DataReader->GetFieldName(i));
    TDataReader* reader = DataReader;
    // The lambda holds the reader current at this point, the row window included, so bad rows come
    // from the rows the loop actually reads.
    BadFileCreator->InitWith(reader->GetBadFileName(), reader->GetWriteHeader(), names, r,
                             [reader](int i) { return reader->GetValue(i); });
    const int w = DataWriter->WriteColumnCount();
    // Only a writer with fewer columns than the reader is refused; extra writer columns are
    // allowed.
    if (w < r) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "ReadColumnCount: %d > WriteColumnCount: %d, SourceOptions.SelectedColumnCount: %d, "
                      "SourceOptions.OriginColumnCount: %d. ",
                      r, w, SourceOptions ? SourceOptions->SelectedColumnCount() : 0,
                      SourceOptions ? SourceOptions->OriginColumnCount() : 0);
        throw std::runtime_error(text);
    }
}

// An item without destination options counts as having data.
bool TConvertItem::HasDataToConvert() const { return !DestOptions || DestOptions->HasDataToConvert(); }

// Without misc options this returns 0.
int TConvertItem::GetMaxErrors() const { return MiscOptions ? MiscOptions->ErrorsToAllow : 0; }

void RegisterConvertItemClass() {
    // The check uses the session's configured item class name, while registration uses
    // "UConvertItem".
    if (!IsClassRegistered(TConvertSession::ConvertItemClassName)) RegisterClassType<TConvertItem>("UConvertItem");
}
