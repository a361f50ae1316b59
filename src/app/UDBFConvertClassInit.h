// Registers the DBF kind's conversion classes (writer, date format parser)
// with the class registry.
#pragma once

void InitDBFConvertClasses();
