/*
 * Packs a named file into an in-memory stream, carries that stream and its describing fields as
 * stored properties of a component, and unpacks it to disk again. SetFileName starts the packing
 * outside loading, and CompressFile then fills the stream and derives the fields from what it
 * finds there. During loading the name is only recorded, and the rest comes back through
 * ReadProperty and the binary property. ExpandToFile works from the stream alone and does not
 * consult the fields. WritePackedFiles runs the same packing for several files under one temporary
 * root and streams the result.
 */
#include "C_cfile.h"

#include "DosPath.h"
#include "PlaceFile.h"

namespace {

constexpr std::size_t MaxFileName = 79;

// A root component of any stored class name, for the packer.
class TPackedForm : public TComponent {
public:
    TPackedForm(std::string className) : TComponent(nullptr), FClassName(std::move(className)) {}
    std::string ClassName() const override { return FClassName; }

private:
    std::string FClassName;
};

// The sum wraps modulo 2^32; bytes 200 and 100 give 300.
uint32_t ByteSum(const TMemoryStream& m)
{
    uint32_t sum = 0;
    const uint8_t* p = m.Memory();
    for (int64_t i = 0; i < m.Length(); ++i)
        sum += p[i];
    return sum;
}

} // namespace

TCompFileInMem::TCompFileInMem(TComponent* owner)
    : TComponent(owner), About("Carries one compressed file in form data"),
      FMemStream(std::make_unique<TMemoryStream>())
{
}

TCompFileInMem::~TCompFileInMem() = default;

void TCompFileInMem::SetFileName(const std::string& value)
{
    // While loading, the name is just a label: the file need not exist here, and data already read
    // from the form must not be wiped.
    if (!Loading()) {
        FMemStream->Clear();
        Position = CompressedSize = FullSize = CheckSum = Locked = 0;
        CompressMethod = coNone;
        CompressID.clear();
        if (!value.empty())
            CompressFile(value);
    }
    FFileName = ExtractFileName(value).substr(0, MaxFileName);
}

// Expects the stream that SetFileName has just emptied, because the header is looked for at its
// very start.
void TCompFileInMem::CompressFile(const std::string& path)
{
    auto compressor = std::make_unique<TCompressor>(this);
    TFileStream file(path, fmOpenRead | fmShareDenyNone);
    compressor->CompressSingleStream(*FMemStream, file, coLZH5);

    TStreamHeader header;
    const int64_t size = FMemStream->Length();
    // The length test comes first so that FromBytes is not handed fewer than its 21 bytes.
    if (size > TStreamHeader::Size && header.FromBytes(FMemStream->Memory())) {
        Position = TStreamHeader::Size;
        // A stream of 1021 bytes gives Position 21 and CompressedSize 1000.
        CompressedSize = CheckedInt32(size - TStreamHeader::Size);
        FullSize = header.FullSize;
        CheckSum = static_cast<int32_t>(header.CheckSum);
        Locked = header.Locked;
        CompressID = header.Id();
        CompressMethod = compressor->MethodFromId(CompressID);
    } else {
        // Stored without a header: the raw file.
        Position = 0;
        CompressedSize = FullSize = CheckedInt32(size);
        CheckSum = static_cast<int32_t>(ByteSum(*FMemStream));
        Locked = 0;
        CompressMethod = coNone;
        CompressID = CompressionMethodIds[0];
    }
}

void TCompFileInMem::ExpandToFile(const std::string& fileName)
{
    auto compressor = std::make_unique<TCompressor>(this);
    TNewFile file(fileName, "~CF");
    // Expansion runs from the current position, so the rewind lets this be called repeatedly and
    // straight after packing or loading.
    FMemStream->SetPosition(0);
    compressor->ExpandSingleStream(file.Stream(), *FMemStream);
    file.Place(TPlaceMode::Replace);
}

void TCompFileInMem::DefineProperties(TFiler& filer)
{
    TComponent::DefineProperties(filer);
    // The last argument keeps an empty stream from being stored at all.
    filer.DefineBinaryProperty(
        "MemStream",
        [this](TStream& s) {
            FMemStream->Clear();
            FMemStream->LoadFromStream(s);
        },
        [this](TStream& s) { FMemStream->SaveToStream(s); }, FMemStream->Length() > 0);
}

// These names must match the ones ReadProperty tests for.
void TCompFileInMem::WriteProperties(TWriter& writer)
{
    TComponent::WriteProperties(writer);
    writer.WriteStringProperty("About", About);
    writer.WriteStringProperty("FileName", FFileName);
    writer.WriteIntegerProperty("Position", Position);
    writer.WriteIntegerProperty("CompressedSize", CompressedSize);
    writer.WriteIntegerProperty("FullSize", FullSize);
    writer.WriteIntegerProperty("CheckSum", CheckSum);
    writer.WriteIntegerProperty("CompressMethod", static_cast<int32_t>(CompressMethod));
    writer.WriteStringProperty("CompressID", CompressID);
    writer.WriteIntegerProperty("Locked", Locked);
}

bool TCompFileInMem::ReadProperty(const std::string& name, TReader& reader)
{
    if (SameText(name, "About")) {
        About = reader.ReadString();
    } else if (SameText(name, "FileName")) {
        SetFileName(reader.ReadString());
    } else if (SameText(name, "Position")) {
        Position = reader.ReadInteger();
    } else if (SameText(name, "CompressedSize")) {
        CompressedSize = reader.ReadInteger();
    } else if (SameText(name, "FullSize")) {
        FullSize = reader.ReadInteger();
    } else if (SameText(name, "CheckSum")) {
        CheckSum = reader.ReadInteger();
    } else if (SameText(name, "CompressMethod")) {
        const int32_t m = reader.ReadInteger();
        // Checked before the cast so that only 0 to 4 become a method; -1 or 5 raises.
        if (m < 0 || m > static_cast<int32_t>(coLZH5))
            throw EReadError("Invalid property value");
        CompressMethod = static_cast<TCompressionMethod>(m);
    } else if (SameText(name, "CompressID")) {
        CompressID = reader.ReadString();
    } else if (SameText(name, "Locked")) {
        Locked = reader.ReadInteger();
    } else {
        return TComponent::ReadProperty(name, reader);
    }
    return true;
}

void WritePackedFiles(TStream& dest, const std::string& rootClass, const std::string& rootName,
                      const std::vector<std::pair<std::string, std::string>>& files)
{
    TPackedForm root(rootClass);
    root.SetName(rootName);
    for (const auto& [name, file] : files) {
        // The root owns each component and frees it on leaving this function, also when a later
        // file fails. Nothing has reached dest by then, as the writer starts after the loop.
        auto* c = new TCompFileInMem(&root);
        c->SetName(name);
        c->SetFileName(file);
    }
    TWriter writer(dest);
    writer.WriteRootComponent(root);
}
