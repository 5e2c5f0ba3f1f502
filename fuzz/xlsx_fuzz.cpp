// .xlsx files. An input whose first byte is even is the whole file (the archive itself damaged);
// an odd one holds the XML of the sheet and of its shared strings, separated by a NUL byte, put
// into a sound archive with the other parts, so the mutations reach the XML readers rather than
// the archive's checksums.
#include "fuzzfile.h"
#include <zip.h>

namespace {
// The fixed parts of the archive: an empty content-type list, a package relationship pointing at
// xl/workbook.xml, and a one-sheet workbook whose rId1 WorkbookRels resolves to the sheet part,
// with rId2 pointing at the shared strings; only the sheet and strings XML come from the input.
const QByteArray ContentTypes = R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
const QByteArray PackageRels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
const QByteArray Workbook = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="s" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const QByteArray WorkbookRels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";

// Builds an archive of the fixed parts plus the given sheet and strings XML and returns its path,
// which is the scratch file Fuzz::write uses, so each input overwrites the previous archive.
QString archiveOf(const QByteArray &sheet, const QByteArray &strings)
{
    // Writing nothing only obtains the scratch path; ZIP_TRUNCATE then discards whatever the
    // previous input left in that file.
    const QString path = Fuzz::write({}, "xlsx");
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        abort();
    const QList<std::pair<const char *, QByteArray>> parts{{"[Content_Types].xml", ContentTypes},
                                                           {"_rels/.rels", PackageRels},
                                                           {"xl/workbook.xml", Workbook},
                                                           {"xl/_rels/workbook.xml.rels", WorkbookRels},
                                                           {"xl/worksheets/sheet1.xml", sheet},
                                                           {"xl/sharedStrings.xml", strings}};
    for (const auto &[name, bytes] : parts) {
        // With freep 0, libzip does not take over the buffer and reads it only at zip_close, so
        // every QByteArray in parts must still be alive then; this holds because parts lives to
        // the end of the function.
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_OVERWRITE);
        // Each part is stored without compression, so the mutated XML lies in the file exactly as
        // given.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0)
        abort();
    return path;
}
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An empty input has no first byte to choose the mode from, so it is skipped.
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    // An even first byte means the rest of the input is written out as the .xlsx file itself.
    if (data[0] % 2 == 0) {
        Fuzz::read(Fuzz::write(bytes, "xlsx"));
        return 0;
    }
    // Everything before the first NUL is the sheet XML and everything after it is the shared
    // strings; with no NUL the strings part is empty.
    const qsizetype separator = bytes.indexOf('\0');
    Fuzz::read(archiveOf(bytes.left(separator), separator < 0 ? QByteArray() : bytes.mid(separator + 1)));
    return 0;
}
