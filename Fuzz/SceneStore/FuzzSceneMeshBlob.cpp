// A mesh blob of a scene file, as hostile bytes: written into a mesh row of an in-memory database,
// read back in place through the incremental blob reader (whole and in two pieces, which must
// agree) and unpacked into a mesh, which must then hold together.
#include "GeometryBuffersConversion.h"

#include "SQLite/SQLiteBlobReader.h"
#include "SQLite/SQLiteDatabase.h"
#include "SQLite/SQLitePreparedStatement.h"

#include <cstdlib>
#include <cstring>

namespace
{
FSQLiteDatabase& Database()
{
    static FSQLiteDatabase* Opened = [] {
        auto* Db = new FSQLiteDatabase();
        if (!Db->Open(":memory:") || !Db->Execute("CREATE TABLE meshes (id INTEGER PRIMARY KEY, meshdata BLOB)"))
            std::abort();
        return Db;
    }();
    return *Opened;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FSQLiteDatabase& Db = Database();
    FSQLitePreparedStatement Insert;
    const std::vector<uint8> Bytes(Data, Data + Size);
    if (!Insert.Create(Db, "INSERT OR REPLACE INTO meshes (id, meshdata) VALUES (1, ?1)") || !Insert.SetBindingValueByIndex(1, Bytes) ||
        !Insert.Execute())
        std::abort();

    FSQLiteBlobReader Reader;
    if (!Reader.Open(Db, "meshes", "meshdata", 1) || Reader.GetSize() != int64(Size))
        std::abort();
    std::vector<uint8> Whole(Size), Pieces(Size);
    const size_t Half = Size / 2;
    if (!Reader.Read(0, Whole) || !Reader.Read(0, std::span(Pieces).first(Half)) || !Reader.Read(int64(Half), std::span(Pieces).subspan(Half)))
        std::abort();
    if (Reader.Read(int64(Size), std::span(Whole).first(Size ? 1 : 0)) && Size)
        std::abort(); // past the end
    if (Whole != Bytes || Pieces != Bytes)
        std::abort();
    Reader.Close();

    UE::Geometry::FDynamicMesh3 Mesh;
    if (GeometryBuffersToMesh(Whole.data(), int64(Whole.size()), Mesh) && !Mesh.CheckValidity())
        std::abort();
    return 0;
}
