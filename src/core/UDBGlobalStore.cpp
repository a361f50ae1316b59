/*
 * Stores the source and destination database object sets as unowned pointers. Both are null until
 * SetGlobalDBObjects assigns them as a pair.
 */
#include "core/UDBGlobalStore.h"

namespace {
TDBObjectFactory* sourceObjects = nullptr;
TDBObjectFactory* destObjects = nullptr;
}  // namespace

TDBObjectFactory* GlobalSourceDBObjects() { return sourceObjects; }
TDBObjectFactory* GlobalDestDBObjects() { return destObjects; }
void SetGlobalDBObjects(TDBObjectFactory* source, TDBObjectFactory* dest) {
    sourceObjects = source;
    destObjects = dest;
}
