// The source and destination database object sets, published by the
// application object; not owned here.
#pragma once

class TDBObjectFactory;

TDBObjectFactory* GlobalSourceDBObjects();
TDBObjectFactory* GlobalDestDBObjects();
void SetGlobalDBObjects(TDBObjectFactory* source, TDBObjectFactory* dest);
