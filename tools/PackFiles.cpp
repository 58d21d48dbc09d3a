// Build-time packer: names files into TCompFileInMem components and writes
// their root's stored data, so that a form can carry the files.
//
//   PackFiles <output> <root class> <root name> <component>=<file> ...
//   PackFiles --check <data> <root class> <root name> <component>=<file> ...
//
// --check reads the data back and expands each component, comparing it with
// its file. Files are host paths.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "C_cfile.h"
#include "DosPath.h"

namespace {

// A root whose class name is chosen at run time, so that the tool can read data for a form class
// given on the command line.
class TPackedRoot : public TComponent {
public:
    explicit TPackedRoot(std::string className) : TComponent(nullptr), FClassName(std::move(className)) {}
    std::string ClassName() const override { return FClassName; }

private:
    std::string FClassName;
};

// Rebuilds the root with its components, fills them from the data and expands each one against its
// file. Returns 1 at the first difference, 0 if all agree; stream errors leave as exceptions and
// are reported by main.
int Check(const std::string& data, const std::string& rootClass, const std::string& rootName,
          const std::vector<std::pair<std::string, std::string>>& files)
{
    TPackedRoot root(rootClass);
    root.SetName(rootName);
    // Same order as files, so that one index serves both in the comparison below. The components
    // are created with the root as their owner.
    std::vector<TCompFileInMem*> parts;
    for (const auto& f : files) {
        auto* c = new TCompFileInMem(&root);
        c->SetName(f.first);
        parts.push_back(c);
    }
    {
        TFileStream in(data, fmOpenRead);
        TReader reader(in);
        reader.ReadRootComponent(root);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        TMemoryStream expected, actual;
        expected.LoadFromFile(files[i].second);
        TCompressor comp;
        // Expansion starts at the current position, so the stream is rewound first.
        parts[i]->MemStream().SetPosition(0);
        comp.ExpandSingleStream(actual, parts[i]->MemStream());
        // The stored name must be the file's name without its path. Lengths are compared before
        // the bytes, so memcmp stays within both buffers, and it is skipped for empty files.
        if (parts[i]->FileName() != ExtractFileName(files[i].second) || expected.Length() != actual.Length() ||
            (expected.Length() != 0 &&
             std::memcmp(expected.Memory(), actual.Memory(), static_cast<std::size_t>(expected.Length())) != 0)) {
            std::fprintf(stderr, "PackFiles: %s does not restore %s\n", files[i].first.c_str(),
                         files[i].second.c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

// Exit codes: 0 for success, 1 for a failed pack or check, 2 for wrong arguments.
int main(int argc, char** argv)
{
    int first = 1;
    const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    if (check)
        ++first;
    // Data file, class, name and at least one pair must follow the option: with --check that means
    // argc is 6 or more.
    if (argc - first < 4) {
        std::fprintf(stderr,
                     "usage: PackFiles [--check] <data file> <root class> <root name> <component>=<file> ...\n");
        return 2;
    }
    const std::string data = HostToDosPath(argv[first]);
    const std::string rootClass = argv[first + 1];
    const std::string rootName = argv[first + 2];
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = first + 3; i < argc; ++i) {
        // Splits at the first equals sign, so a path may contain more of them: a=b=c names
        // component a and file b=c. An empty component name is refused.
        const char* eq = std::strchr(argv[i], '=');
        if (!eq || eq == argv[i]) {
            std::fprintf(stderr, "PackFiles: expected <component>=<file>, got %s\n", argv[i]);
            return 2;
        }
        files.emplace_back(std::string(argv[i], static_cast<std::size_t>(eq - argv[i])), HostToDosPath(eq + 1));
    }
    try {
        if (check)
            return Check(data, rootClass, rootName, files);
        // Opened only after all pairs have been parsed, so a malformed argument leaves an existing
        // output file as it was.
        TFileStream out(data, fmCreate);
        WritePackedFiles(out, rootClass, rootName, files);
    } catch (const Exception& e) {
        std::fprintf(stderr, "PackFiles: %s\n", e.Message.c_str());
        return 1;
    }
    return 0;
}
