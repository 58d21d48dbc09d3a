// Streams and lists of the class library.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SysUtils.h"

class TComponent;

enum class TSeekOrigin : uint16_t { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };
constexpr TSeekOrigin soFromBeginning = TSeekOrigin::soFromBeginning;
constexpr TSeekOrigin soFromCurrent = TSeekOrigin::soFromCurrent;
constexpr TSeekOrigin soFromEnd = TSeekOrigin::soFromEnd;

// Open modes and share flags of TFileStream.
constexpr uint16_t fmCreate = 0xFFFF;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

// A stream of bytes. Seek is the one positioning primitive: Position and
// Size are built on it. Offsets are 64-bit inside; a position or size that
// leaves the signed 32-bit range raises EIntOverflow where it is read.
class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Transfer up to Count bytes; the result is the number transferred.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // The new position, counted from the start of the stream.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int32_t Position();
    void SetPosition(int64_t pos);
    int32_t Size();
    virtual void SetSize(int64_t newSize);

    // Raise EReadError / EWriteError on a short transfer.
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);
    // Copies Count bytes from Source (all of it from position 0 when Count is 0).
    int32_t CopyFrom(TStream& source, int32_t count);

    // A component's stored data (TWriter / TReader) at the current position.
    void WriteComponent(TComponent& component);
    void ReadComponent(TComponent& component);

protected:
    // The error of a short write: EWriteError, in the words of the stream.
    [[noreturn]] virtual void RaiseWriteError();
};

// A stream over an open POSIX file descriptor; it does not own the handle.
class THandleStream : public TStream {
public:
    explicit THandleStream(int handle) : FHandle(handle) {}
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;
    int Handle() const { return FHandle; }
    // The file's name in write errors ("<name>: <cause>").
    void SetShownName(std::string name) { FShownName = std::move(name); }
    const std::string& ShownName() const { return FShownName; }

protected:
    [[noreturn]] void RaiseWriteError() override;

    int FHandle;
    std::string FShownName;
    int FWriteErrno = 0; // of the last short write
};

// A file stream on a DOS-form path; it owns its handle.
class TFileStream : public THandleStream {
public:
    TFileStream(const std::string& fileName, uint16_t mode);
    // Takes over the open file of Other, which is left without one.
    TFileStream(TFileStream&& other) noexcept;
    // A stream of its own on the open file of File (a duplicate handle that
    // shares its position), under File's name.
    explicit TFileStream(const THandleStream& file);
    ~TFileStream() override;
    const std::string& FileName() const { return FFileName; }

protected:
    // Owns Handle (-1 for none); FileName is the name the file is shown by.
    TFileStream(int handle, std::string fileName);
    // A handle opened with Flags (open(2)) on the host file when it is no
    // folder; -1 otherwise, also for an empty path.
    static int OpenHostFile(const std::string& hostPath, int flags);

private:
    std::string FFileName;
};

class TMemoryStream : public TStream {
public:
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;

    void Clear();
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream);
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);

    uint8_t* Memory() { return FData.data(); }
    const uint8_t* Memory() const { return FData.data(); }
    int64_t Length() const { return static_cast<int64_t>(FData.size()); }

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

// ---- Lists -------------------------------------------------------------------

// The root of classes whose objects are freed through a base pointer.
class TObject {
public:
    virtual ~TObject() = default;
};

// Compares two items of a TList: <0, 0, >0.
using TListSortCompare = std::function<int(void* item1, void* item2)>;

// A list of pointers; it does not own its items. A bad index raises EListError.
class TList {
public:
    TList() = default;
    virtual ~TList() = default;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    // Removes the first occurrence; its former index, or -1.
    int Remove(void* item);
    int IndexOf(const void* item) const;
    virtual void Clear();
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    // Removes every nil item.
    void Pack();
    void Sort(const TListSortCompare& compare);

    int Count() const { return static_cast<int>(FItems.size()); }
    void SetCount(int count);
    int Capacity() const { return FCapacity; }
    void SetCapacity(int capacity);

    // Inline: lists are read in hot loops; a bad index still raises.
    void* Items(int index) const
    {
        if (static_cast<unsigned>(index) >= FItems.size())
            CheckIndex(index);
        return FItems[static_cast<std::size_t>(index)];
    }
    void SetItems(int index, void* item);
    void* operator[](int index) const { return Items(index); }
    void* First() const { return Items(0); }
    void* Last() const { return Items(Count() - 1); }

private:
    void CheckIndex(int index) const;
    void Grow();

    std::vector<void*> FItems;
    int FCapacity = 0;
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };
constexpr TDuplicates dupIgnore = TDuplicates::dupIgnore;
constexpr TDuplicates dupAccept = TDuplicates::dupAccept;
constexpr TDuplicates dupError = TDuplicates::dupError;

// A list of strings, each with an object pointer (not owned). Strings are
// compared without regard to the case of A to Z. Text joins the lines with
// CR LF; setting it splits at CR LF, LF or CR.
class TStrings {
public:
    TStrings() = default;
    virtual ~TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    virtual int Count() const = 0;
    virtual std::string Get(int index) const = 0;
    virtual void Put(int index, const std::string& s) = 0;
    virtual void* GetObject(int index) const = 0;
    virtual void PutObject(int index, void* object) = 0;
    virtual void Insert(int index, const std::string& s) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual int Add(const std::string& s);
    virtual int IndexOf(const std::string& s) const;

    int AddObject(const std::string& s, void* object);
    void InsertObject(int index, const std::string& s, void* object);
    void AddStrings(const TStrings& strings);
    void Assign(const TStrings& strings);
    int IndexOfObject(const void* object) const;
    virtual void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);

    std::string Strings(int index) const { return Get(index); }
    std::string operator[](int index) const { return Get(index); }
    void* Objects(int index) const { return GetObject(index); }

    // Lines of the form Name=Value.
    std::string Names(int index) const;
    std::string Values(const std::string& name) const;
    // An empty value removes the line; a new name is added at the end.
    void SetValue(const std::string& name, const std::string& value);
    int IndexOfName(const std::string& name) const;

    std::string Text() const;
    void SetText(const std::string& text);

    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;
};

class TStringList : public TStrings {
public:
    int Count() const override { return static_cast<int>(FItems.size()); }
    std::string Get(int index) const override;
    // Not allowed on a sorted list.
    void Put(int index, const std::string& s) override;
    void* GetObject(int index) const override;
    void PutObject(int index, void* object) override;
    // Not allowed on a sorted list.
    void Insert(int index, const std::string& s) override;
    void Delete(int index) override;
    void Clear() override;
    // A sorted list inserts at the string's place and applies Duplicates:
    // dupIgnore answers the index of the string already there, dupError raises.
    int Add(const std::string& s) override;
    int IndexOf(const std::string& s) const override;
    void Exchange(int index1, int index2) override;

    // Binary search of a sorted list: true when found, Index the first match
    // or, when absent, the place where the string belongs.
    bool Find(const std::string& s, int& index) const;
    void Sort();

    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates d) { FDuplicates = d; }

private:
    struct Item {
        std::string S;
        void* Object = nullptr;
    };
    void CheckIndex(int index) const;
    void InsertItem(int index, const std::string& s);

    std::vector<Item> FItems;
    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
};

// ---- Components and their stored data ---------------------------------------

class TFiler;
class TReader;
class TWriter;

class EComponentError : public Exception {
public:
    using Exception::Exception;
};

// An object that can define extra stored properties of its own.
class TPersistent : public TObject {
public:
    // Extra stored properties (DefineProperty, DefineBinaryProperty) are
    // defined here; the filer reads or writes them.
    virtual void DefineProperties(TFiler& filer);
};

// Component state flags.
using TComponentState = uint32_t;
constexpr TComponentState csLoading = 0x01; // being loaded from stored data
constexpr TComponentState csReading = 0x02; // its properties are being read
constexpr TComponentState csWriting = 0x04;
constexpr TComponentState csDestroying = 0x08;
constexpr TComponentState csDesigning = 0x10;

// A component with an owner and a name. An owner frees the components it
// owns (which must therefore be heap objects) when it is freed; a
// component freed first leaves its owner's list.
//
// Stored properties: WriteProperties writes them with the writer's
// Write...Property calls; ReadProperty reads the value of one named
// property and answers false for a name it does not know (the reader then
// raises EReadError).
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    // The class name stored with the data; each stored class names itself.
    virtual std::string ClassName() const { return "TComponent"; }

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    // A name is empty or an identifier, unique (without case) among the
    // owner's components; otherwise EComponentError.
    void SetName(const std::string& name);

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const;
    TComponent* FindComponent(const std::string& name) const;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    // Frees every owned component, the last first.
    void DestroyComponents();

    TComponentState ComponentState() const { return FComponentState; }
    bool Loading() const { return (FComponentState & csLoading) != 0; }
    bool Designing() const { return (FComponentState & csDesigning) != 0; }
    // Sets or clears csDesigning here and in every owned component.
    void SetDesigning(bool value);

    intptr_t Tag = 0;

    virtual void WriteProperties(TWriter& writer);
    virtual bool ReadProperty(const std::string& name, TReader& reader);
    // Called for each component once all stored data is read; clears csLoading.
    virtual void Loaded();

private:
    friend class TReader;
    friend class TWriter;

    TComponent* FOwner = nullptr;
    std::string FName;
    std::vector<TComponent*> FComponents;
    TComponentState FComponentState = 0;
};

// Stored data, a format of our own (all integers little-endian):
//
//   data      := "KVXF" component
//   component := name(class) name(component) property* 0x00 child* 0x00
//   child     := component         (an owned component, matched by name)
//   property  := name(property) value
//   name      := u8 length + characters (a class or property name is never
//                empty; a component name may be)
//   value     := 0x01 int32                   integer (also enumerations)
//              | 0x02 u32 length + bytes      string
//              | 0x03                         false
//              | 0x04                         true
//              | 0x05 u32 length + bytes      binary
//
// The zero byte where a name would begin ends a property or child list.
// Owned components with a name are written as children. Reading fills
// existing components; malformed or truncated data, a class that differs,
// an unknown child or property raise EReadError.
// clang-format off
enum class TValueType : uint8_t { vaNull = 0, vaInt32 = 1, vaString = 2, vaFalse = 3, vaTrue = 4, vaBinary = 5 };
// clang-format on

using TReaderProc = std::function<void(TReader&)>;
using TWriterProc = std::function<void(TWriter&)>;
using TStreamProc = std::function<void(TStream&)>;

class TFiler {
public:
    explicit TFiler(TStream& stream) : FStream(stream) {}
    virtual ~TFiler() = default;
    TFiler(const TFiler&) = delete;
    TFiler& operator=(const TFiler&) = delete;

    // A property whose one value the procedures read or write; written only
    // when HasData is true.
    virtual void DefineProperty(const std::string& name, const TReaderProc& readData,
                                const TWriterProc& writeData, bool hasData) = 0;
    // A binary property: the procedures read or write its bytes as a stream.
    virtual void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                                      const TStreamProc& writeData, bool hasData) = 0;

    TStream& Stream() { return FStream; }

protected:
    TStream& FStream;
};

class TWriter : public TFiler {
public:
    using TFiler::TFiler;

    // The signature and the component with its owned components.
    void WriteRootComponent(TComponent& component);

    void WriteStringProperty(const std::string& name, const std::string& value);
    void WriteIntegerProperty(const std::string& name, int32_t value);
    void WriteBooleanProperty(const std::string& name, bool value);
    void WriteBinaryProperty(const std::string& name, const void* data, int32_t size);

    // A property's name, then exactly one value.
    void WritePropName(const std::string& name);
    void WriteString(const std::string& value);
    void WriteInteger(int32_t value);
    void WriteBoolean(bool value);
    void WriteBinary(const void* data, int32_t size);

    void DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc& writeData,
                        bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                              const TStreamProc& writeData, bool hasData) override;

private:
    void WriteComponent(TComponent& component);
    void WriteName(const std::string& name);
    void WriteU8(uint8_t v);
    void WriteU32(uint32_t v);
};

class TReader : public TFiler {
public:
    using TFiler::TFiler;

    // Checks the signature and fills the component and its owned components;
    // each is loading (csLoading) until all is read, then Loaded is called.
    void ReadRootComponent(TComponent& component);

    // The type of the value that comes next.
    TValueType NextValue();
    std::string ReadString();
    int32_t ReadInteger();
    bool ReadBoolean();
    std::vector<uint8_t> ReadBinary();

    void DefineProperty(const std::string& name, const TReaderProc& readData, const TWriterProc& writeData,
                        bool hasData) override;
    void DefineBinaryProperty(const std::string& name, const TStreamProc& readData,
                              const TStreamProc& writeData, bool hasData) override;

private:
    void ReadComponent(TComponent& component, std::vector<TComponent*>& loaded);
    void ReadProperty(TComponent& component);
    std::string ReadName();
    uint8_t ReadU8();
    uint32_t ReadU32();
    uint32_t ReadLength();
    TValueType ReadValueType(TValueType expected);

    std::string FPropName;
    bool FHandled = false;
};
