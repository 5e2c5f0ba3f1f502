// The output of karvel-xls-reader: one record after another, each a tag byte and little-endian
// fields. Shared by the reader process (plain C++, no Qt) and the program reading its output.
#pragma once
#include <cstdint>

namespace XlsFrames {
constexpr char Number = 'N';    // row u32, column u32, value f64
constexpr char Text = 'T';      // row u32, column u32, length u32, UTF-8 bytes
constexpr char Progress = 'P';  // rows done u32, rows u32
constexpr char Refusal = 'R';   // reason u8
constexpr char End = 'E';       // cells sent u32

enum Reason : std::uint8_t { Damaged = 1, PasswordProtected, NotASpreadsheet, NoWorksheet, TooLarge };

// The workbook format's own bounds (BIFF8): 65,536 rows of 256 columns, 32,767 characters a cell.
constexpr std::uint32_t MaxRow = 65536, MaxColumn = 256;
constexpr std::uint32_t MaxTextBytes = 32767 * 4;
}
