// The source and destination convert object sets, published by the
// application object; not owned here.
#pragma once

class TDBConvertObjectFactory;

TDBConvertObjectFactory* GlobalSourceConvertObjects();
TDBConvertObjectFactory* GlobalDestConvertObjects();
void SetGlobalConvertObjects(TDBConvertObjectFactory* source, TDBConvertObjectFactory* dest);
