// The bytes that frame the records of a PDA file.
#pragma once

constexpr char kPdaFieldMark = ',';  // introduces a field: 4-digit length, payload
constexpr char kPdaRecordEnd = '\n'; // ends a record
constexpr char kPdaEndOfPage = 0x0C; // after the end-of-data mark; ends the record scan
constexpr char kPdaSkippedType = '3'; // a record whose data chunks the reader passes over
