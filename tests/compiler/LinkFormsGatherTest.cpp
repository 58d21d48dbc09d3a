// The names the compile run stores for links written with "." and ".."
// steps and in either case: each link of the shared table, alone on its
// page, gathers its page and the target under the table's stored name.
#include "CompileRunTestUtil.h"
#include "DosPath.h"
#include "LinkForms.h"

namespace {

class LinkFormsGather : public CompileFixture {};

std::string RelOf(const std::string& stored)
{
    std::string rel = stored;
    for (char& c : rel)
        if (c == '\\')
            c = '/';
    return rel;
}

} // namespace

TEST_F(LinkFormsGather, EachLinkFormGathersItsTargetUnderTheStoredName)
{
    int site = 0;
    for (const TLinkForm& form : LinkForms()) {
        SCOPED_TRACE(std::string(form.Page) + " + " + form.Link);
        const std::string root = "site" + std::to_string(++site);
        Tmp.Write(root + "/" + RelOf(form.Page), std::string("<a href=\"") + form.Link + "\">link</a>");
        Tmp.Write(root + "/" + RelOf(form.Stored), "<p>target");
        const std::string start = Tmp.Dos(root) + "\\" + form.Page;
        Compile(start, true, true, [](TDialogScript& s) { s.Box(IDOK); });
        const std::vector<std::string> expected = {start, Tmp.Dos(root) + "\\" + form.Stored};
        EXPECT_EQ(Names(), expected);
        EXPECT_TRUE(Messages().empty());
    }
}
