/*
 * Wrappers that forward to an Inner reader: descriptions chain, column indices map through a list
 * of texts, and row counts clip to a window.
 */
#include "db/UFilterDataReader.h"

#include <stdexcept>

std::string TFilterDataReader::GetDescription() {
    return "FilterDataReader class " + ClassName() + "\r\n " + Inner->GetDescription();
}

// The whole entry must be an integer; any failure becomes the same error.
int TPartColumnDataReader::InnerIndex(int index) const {
    const std::string& entry = Columns->at(static_cast<size_t>(index));
    try {
        size_t used = 0;
        const int value = std::stoi(entry, &used);
        if (used == entry.size()) return value;
    } catch (const std::exception&) {
    }
    throw std::runtime_error("'" + entry + "' is not a valid integer value");
}

int TPartRowDataReader::GetRecordCount() {
    // E.g. 10 inner rows with FirstRow 3 give 8, which is then capped at MaxRows and floored at 0.
    int c = Inner->GetRecordCount() - FirstRow + 1;
    if (c >= MaxRows) c = MaxRows;
    if (c < 0) c = 0;
    return c;
}

// Destroys the previous reader before making the new one.
TPartColumnDataReader* TPartColumnDataReaderAdapter::Wrap(TDataReader* inner, const std::vector<std::string>* columns) {
    Reader.reset();
    Reader = std::make_unique<TPartColumnDataReader>(inner, columns);
    return Reader.get();
}
