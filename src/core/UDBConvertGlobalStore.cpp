/*
 * Keeps the published source and destination convert object sets as raw pointers. Both are null
 * until SetGlobalConvertObjects runs, and the store never deletes them.
 */
#include "core/UDBConvertGlobalStore.h"

namespace {
TDBConvertObjectFactory* sourceObjects = nullptr;
TDBConvertObjectFactory* destObjects = nullptr;
}  // namespace

TDBConvertObjectFactory* GlobalSourceConvertObjects() { return sourceObjects; }
TDBConvertObjectFactory* GlobalDestConvertObjects() { return destObjects; }
void SetGlobalConvertObjects(TDBConvertObjectFactory* source, TDBConvertObjectFactory* dest) {
    sourceObjects = source;
    destObjects = dest;
}
