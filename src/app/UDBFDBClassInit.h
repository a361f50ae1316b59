// Registers the DBF kind's database classes (logon, catalogue, dialect,
// table creation) with the class registry.
#pragma once

void InitDBFDBClasses();
