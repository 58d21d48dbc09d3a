// The pictures a page names are looked up as one batch per load: the names of
// their folder are read once for all of them, and a picture that appears
// after a load shows at the next one.
#include "PageViewerTestUtil.h"
#include "SamplePictures.h"

namespace {

class PictureLookups : public ViewerFixture {
protected:
    // The picture of the page whose SRC is Src; null when there is none.
    TImageObj* PictureOf(const std::string& src) const
    {
        for (int i = 0; i < V->Document->Count(); ++i)
            if (auto* s = dynamic_cast<TSection*>(V->Document->Block(i)); s && s->InlineImages)
                for (int k = 0; k < s->InlineImages->Count(); ++k)
                    if (s->InlineImages->Image(k)->SrcName == src)
                        return s->InlineImages->Image(k);
        return nullptr;
    }
};

} // namespace

TEST_F(PictureLookups, MissingPicturesAreLookedUpOncePerLoad)
{
    // The folder was just made, so outside a load its names would be read
    // again for every picture.
    constexpr int Missing = 40;
    std::string page = "<html><body>";
    for (int i = 0; i < Missing; ++i)
        page += "<img src=\"M" + std::to_string(i) + ".BMP\">";
    page += "<img src=\"LATE.BMP\"></body></html>";
    const std::string name = Write("page.htm", page);
    V->SetViewImages(true);

    const uint64_t before = FolderListingReads();
    V->OpenHtmlFile(name);
    EXPECT_LT(FolderListingReads() - before, uint64_t{Missing});
    ASSERT_NE(PictureOf("LATE.BMP"), nullptr);
    EXPECT_EQ(PictureOf("LATE.BMP")->Picture, FailedImageBitmap());

    ASSERT_TRUE(SaveSolidPicture(Dir.filePath("late.bmp"), 20, 30, qRgb(0, 0, 200)));
    V->OpenHtmlFile(name);
    ASSERT_NE(PictureOf("LATE.BMP"), nullptr);
    EXPECT_NE(PictureOf("LATE.BMP")->Picture, FailedImageBitmap());
    EXPECT_EQ(PictureOf("LATE.BMP")->PicWidth, 20);
    EXPECT_EQ(PictureOf("M0.BMP")->Picture, FailedImageBitmap());
}
