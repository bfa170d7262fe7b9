#pragma once
// The copies between the record arrays and the filling of the main list from gListRecords.
// Each copy rebuilds its target in full and sets the count once, after the loop.

void GEN_CopyAllToResultRecords();
void GEN_CopyAllToListRecords();
void GEN_CopyResultToListRecords();
// Fills lstName with the names of gListRecords (line i = entry i + 1), empties the detail boxes
// and selects the first line, which shows entry 1.
void GEN_FillNameList();
