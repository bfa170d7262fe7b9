#pragma once
// Reads the catalog file gsAppPath + "\inputdat.txt" into gAllRecords / giAllCount.
void GEN_FillAllRecordsArray();
