// A grab of a hook child's active window (kept for the visual check), and the
// sample pictures the end-to-end tests' sites show.
#pragma once

#include <QImage>
#include <string>

#include "HookChild.h"
#include "SamplePictures.h"
#include "VisualCheck.h"

// The child's active window, written to the host file Path and saved under
// Name for the visual check.
inline QImage GrabWindow(THookChild& child, const std::string& path, const std::string& name)
{
    child.Send("grab " + path);
    EXPECT_TRUE(child.WaitFor("grab")) << child.Transcript();
    QImage image(QString::fromStdString(path));
    SaveVisual(image, name);
    return image;
}
