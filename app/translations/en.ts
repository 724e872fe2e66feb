<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AppMessageBox</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>Application</name>
    <message>
        <source>摄像头权限</source>
        <translation>Camera permission</translation>
    </message>
    <message>
        <source>摄像头权限未允许，是否打开系统设置？</source>
        <translation>Camera access is not allowed. Open the system settings?</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>The camera is restricted by the system or your organisation</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>The permission action could not be performed. Please try again later</translation>
    </message>
</context>
<context>
    <name>BarcodeModule</name>
    <message>
        <source>条码</source>
        <translation>Barcode</translation>
    </message>
    <message>
        <source>条码扫描，支持单码/多码识别、多种输出格式</source>
        <translation>Barcode scanning: single or multiple codes, several output formats</translation>
    </message>
</context>
<context>
    <name>BarcodeSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Enter a prefix</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scan</translation>
    </message>
</context>
<context>
    <name>BarcodeViewModel</name>
    <message>
        <source>条码识别功能不可用</source>
        <translation>Barcode recognition is not available</translation>
    </message>
    <message>
        <source>无法获取摄像头画面</source>
        <translation>Cannot get the camera image</translation>
    </message>
    <message>
        <source>未识别到条码</source>
        <translation>No barcode recognised</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Saving failed: %1</translation>
    </message>
    <message>
        <source>未识别到条码或网址</source>
        <translation>No barcode or web address recognised</translation>
    </message>
    <message>
        <source>已识别：%1</source>
        <translation>Read: %1</translation>
    </message>
</context>
<context>
    <name>BookGeometryDialog</name>
    <message>
        <source>边界由用户确认，请核对页边和正文是否完整。</source>
        <translation>The borders were confirmed by you; check that the page edges and the text are complete.</translation>
    </message>
    <message>
        <source>书脊应在左右页之间连续延伸，不能折返或交叉。</source>
        <translation>The spine must run continuously between the left and right pages without folding back or crossing.</translation>
    </message>
    <message>
        <source>请将书脊控制点放在照片内。</source>
        <translation>Place the spine control points inside the photo.</translation>
    </message>
    <message>
        <source>曲线越出照片或发生交叉，请调整页边弧线和书脊。</source>
        <translation>A curve leaves the photo or crosses another; adjust the edge curves and the spine.</translation>
    </message>
    <message>
        <source>四角需要位于照片内，不能交叉或重叠。</source>
        <translation>The four corners must lie inside the photo and must not cross or overlap.</translation>
    </message>
    <message>
        <source>物理页边无效或不连续，请调整四角、弧线和书脊。</source>
        <translation>The page edges are invalid or broken; adjust the corners, curves and spine.</translation>
    </message>
    <message>
        <source>书页范围调整</source>
        <translation>Adjust page range</translation>
    </message>
    <message>
        <source>拖动圆点调整四角和书脊，拖动方点调整页边，双击方点拉直该边。滚轮缩放，中键或空格加拖动平移；Ctrl+Z 撤销，Ctrl+Y 重做，Ctrl+0 适合窗口，Ctrl+R 重置范围。</source>
        <translation>Drag the round points to adjust the corners and the spine, drag the square points to adjust the edges, double-click a square point to straighten its edge. Wheel zooms, middle button or Space plus drag pans; Ctrl+Z undo, Ctrl+Y redo, Ctrl+0 fit to window, Ctrl+R reset the range.</translation>
    </message>
    <message>
        <source>自动检测未通过，当前为手动参考框，请对齐实际纸张边缘。</source>
        <translation>Automatic detection failed; this is a manual reference frame. Align it with the real paper edges.</translation>
    </message>
    <message>
        <source>部分书页在照片外，只能确认当前可见范围。</source>
        <translation>Part of the page is outside the photo; only the visible range can be confirmed.</translation>
    </message>
    <message>
        <source>书页边界</source>
        <translation>Page borders</translation>
    </message>
    <message>
        <source>图片区域</source>
        <translation>Picture areas</translation>
    </message>
    <message>
        <source>删除所选图片区域</source>
        <translation>Delete selected picture area</translation>
    </message>
    <message>
        <source>恢复自动识别</source>
        <translation>Restore automatic detection</translation>
    </message>
    <message>
        <source>拖动方点调整页边，双击方点拉直该边</source>
        <translation>Drag the square points to adjust the edges; double-click one to straighten its edge</translation>
    </message>
    <message>
        <source>图片区域：在空白位置拖动新增框，拖动框内移动、四角缩放，Delete 删除；Ctrl+Z 撤销，Ctrl+Y 重做。</source>
        <translation>Picture areas: drag on an empty spot to add a box, drag inside a box to move it, drag its corners to resize, Delete removes it; Ctrl+Z undo, Ctrl+Y redo.</translation>
    </message>
    <message>
        <source>取消，保留原图</source>
        <translation>Cancel, keep the original</translation>
    </message>
    <message>
        <source>使用这些边界</source>
        <translation>Use these borders</translation>
    </message>
    <message>
        <source>确认当前书页边界并处理</source>
        <translation>Confirm the current page borders and process</translation>
    </message>
</context>
<context>
    <name>BookModule</name>
    <message>
        <source>书籍</source>
        <translation>Book</translation>
    </message>
    <message>
        <source>书籍扫描，支持分页模式</source>
        <translation>Book scanning with page modes</translation>
    </message>
</context>
<context>
    <name>BookScanService</name>
    <message>
        <source>正在精修文字行，请稍候…</source>
        <translation>Refining text lines, please wait…</translation>
    </message>
    <message>
        <source>正在校正书脊与页边…</source>
        <translation>Correcting the spine and page edges…</translation>
    </message>
    <message>
        <source>正在生成展平图片…</source>
        <translation>Creating the flattened picture…</translation>
    </message>
    <message>
        <source>正在生成黑白二值化图片…</source>
        <translation>Creating the black-and-white picture…</translation>
    </message>
    <message>
        <source>正在进行书页曲面展平…</source>
        <translation>Flattening the page surface…</translation>
    </message>
    <message>
        <source>正在校正文字行…</source>
        <translation>Straightening text lines…</translation>
    </message>
    <message>
        <source>正在检查并修复压页手指…</source>
        <translation>Checking for and removing fingers on the page…</translation>
    </message>
    <message>
        <source>正在分析书页范围…</source>
        <translation>Analysing the page range…</translation>
    </message>
    <message>
        <source>已完成几何校正，曲面展平未完成，请检查结果。</source>
        <translation>Geometry corrected, but flattening did not complete; please check the result.</translation>
    </message>
    <message>
        <source>已展平照片内可见书页。部分纸张超出画面，请检查页边及内容是否完整。</source>
        <translation>The visible pages were flattened. Part of the paper is outside the picture; check that the edges and content are complete.</translation>
    </message>
    <message>
        <source>展平完成，请检查页边与书脊附近的内容。</source>
        <translation>Flattening done; check the content near the page edges and the spine.</translation>
    </message>
    <message>
        <source>书页展平完成</source>
        <translation>Page flattening done</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Page processing cancelled; the original was kept.</translation>
    </message>
    <message>
        <source>书页处理超过时限，已停止任务并保留原图。可调整书页范围后重试。</source>
        <translation>Page processing took too long and was stopped; the original was kept. Adjust the page range and try again.</translation>
    </message>
    <message>
        <source>当前页边可能裁到文字，已保留原图。请向外调整页边后重试。</source>
        <translation>The current page edges may cut into the text; the original was kept. Move the edges outwards and try again.</translation>
    </message>
    <message>
        <source>书页靠近照片边缘，无法确认正文是否被截断，已保留原图。请将整本书移入画面，或调整当前书页范围后重试。</source>
        <translation>The page is close to the edge of the photo, so cut-off text cannot be ruled out; the original was kept. Move the whole book into the picture, or adjust the page range and try again.</translation>
    </message>
    <message>
        <source>书页处理未完成，已保留原图。可检查并手动调整范围后重试。</source>
        <translation>Page processing did not complete; the original was kept. Check and adjust the range by hand, then try again.</translation>
    </message>
    <message>
        <source>图文页面请使用双页范围调整，原图已保留。</source>
        <translation>For pages with pictures, adjust the two-page range; the original was kept.</translation>
    </message>
    <message>
        <source>图像为空</source>
        <translation>The image is empty</translation>
    </message>
    <message>
        <source>书扫模型不可用，原图已保留。</source>
        <translation>The book scanning models are not available; the original was kept.</translation>
    </message>
    <message>
        <source>无法读取书页图像，原图已保留。</source>
        <translation>The page image cannot be read; the original was kept.</translation>
    </message>
    <message>
        <source>书页处理未通过，原图已保留。请检查书页范围或版式。</source>
        <translation>Page processing did not pass; the original was kept. Check the page range or layout.</translation>
    </message>
    <message>
        <source>正在检测并展平书页…</source>
        <translation>Detecting and flattening the pages…</translation>
    </message>
    <message>
        <source>书页处理超时，原图已保留。</source>
        <translation>Page processing timed out; the original was kept.</translation>
    </message>
    <message>
        <source>书页展平完成，请检查图片区域与周围文字。</source>
        <translation>Page flattening done; check the picture areas and the text around them.</translation>
    </message>
    <message>
        <source>书页处理失败，已保留原图。</source>
        <translation>Page processing failed; the original was kept.</translation>
    </message>
</context>
<context>
    <name>BookSettingsPanel</name>
    <message>
        <source>单页只输出所选一侧书页；双页左翻按左页、右页输出；双页右翻按右页、左页输出；双页合并输出一张横向拼图。</source>
        <translation>Single page saves only the chosen side; two pages, left to right, saves the left then the right page; two pages, right to left, saves the right then the left page; two pages merged saves one landscape picture.</translation>
    </message>
    <message>
        <source>自动优先取完整、占主要画面的书页；两页接近时首次取左页，扫描后保持所选侧。重新选择自动可重新判断。</source>
        <translation>Automatic takes the complete page that fills most of the picture; when both are alike it takes the left page first and keeps that side after scanning. Choose Automatic again to decide anew.</translation>
    </message>
    <message>
        <source>正文和背景按黑白处理，检测到的红色、蓝色印章保留原色。</source>
        <translation>Text and background become black and white; red and blue stamps keep their colour.</translation>
    </message>
    <message>
        <source>保留更细腻的笔画边缘，图片尺寸较大。</source>
        <translation>Keeps finer stroke edges; larger files.</translation>
    </message>
    <message>
        <source>图片尺寸较小，便于查看和分享。</source>
        <translation>Smaller files, easy to view and share.</translation>
    </message>
    <message>
        <source>勾选后，文字为黑白，照片和插图保留明暗细节。取消勾选后，照片和插图也转成纯黑白。</source>
        <translation>When checked, text is black and white while photos and illustrations keep their shades. When unchecked, photos and illustrations also become pure black and white.</translation>
    </message>
    <message>
        <source>仅修复书页空白边缘的压页手指；遮住正文、图片或印章时保留原样。</source>
        <translation>Only removes fingers on the blank page margins; fingers covering text, pictures or stamps are left as they are.</translation>
    </message>
    <message>
        <source>切换左/右页</source>
        <translation>Switch left/right page</translation>
    </message>
    <message>
        <source>插图保留灰阶</source>
        <translation>Keep shades in illustrations</translation>
    </message>
    <message>
        <source>去除压页手指</source>
        <translation>Remove fingers</translation>
    </message>
    <message>
        <source>黑白细字建议选择 PNG 或 PDF，可无损保存。JPG 会压缩文字边缘。</source>
        <translation>For fine black-and-white text choose PNG or PDF, which save without loss. JPG blurs the edges of text.</translation>
    </message>
    <message>
        <source>调整当前书页范围</source>
        <translation>Adjust current page range</translation>
    </message>
    <message>
        <source>拍下当前画面，拖动页边和书脊后处理</source>
        <translation>Takes the current picture; drag the page edges and the spine, then process</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>处理中…</source>
        <translation>Processing…</translation>
    </message>
</context>
<context>
    <name>BookViewModel</name>
    <message>
        <source>当前取页：未检测到所选书页</source>
        <translation>Current page: the chosen page was not found</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Right page</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Left page</translation>
    </message>
    <message>
        <source>（手动）</source>
        <translation> (manual)</translation>
    </message>
    <message>
        <source>（已保持）</source>
        <translation> (kept)</translation>
    </message>
    <message>
        <source>（自动）</source>
        <translation> (automatic)</translation>
    </message>
    <message>
        <source>当前取页：%1%2</source>
        <translation>Current page: %1%2</translation>
    </message>
    <message>
        <source>当前取页：唯一书页</source>
        <translation>Current page: the only page</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>The camera is not initialised</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Cannot get an image</translation>
    </message>
    <message>
        <source>书页处理已停止：%1</source>
        <translation>Page processing stopped: %1</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Page processing cancelled; the original was kept.</translation>
    </message>
    <message>
        <source>处理或保存图片时发生异常。</source>
        <translation>An error occurred while processing or saving the picture.</translation>
    </message>
    <message>
        <source>无法保存原图，请检查保存目录或磁盘空间。</source>
        <translation>The original cannot be saved; check the save folder or the free disk space.</translation>
    </message>
    <message>
        <source>书页处理失败，未生成扫描结果。%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Page processing failed; no scan was produced. %1
The original is saved at: %2; click “Adjust current page range” to process it by hand.</translation>
    </message>
    <message>
        <source>检测到空白页，已跳过</source>
        <translation>Blank page detected and skipped</translation>
    </message>
    <message>
        <source>书页处理未完成：%1
原图路径：%2</source>
        <translation>Page processing did not complete: %1
Original: %2</translation>
    </message>
    <message>
        <source>未检测到所选书页，已保留原图。请将所选侧书页移入画面，或重新选择自动取主页。</source>
        <translation>The chosen page was not found; the original was kept. Move that page into the picture, or choose Automatic again.</translation>
    </message>
    <message>
        <source>双页合并所需内存不足，已保留原图。请关闭其他程序后重试。</source>
        <translation>Not enough memory to merge the two pages; the original was kept. Close other programs and try again.</translation>
    </message>
    <message>
        <source>当前版本未启用书页范围修正功能</source>
        <translation>Page range correction is not available in this version</translation>
    </message>
    <message>
        <source>正在识别书页范围…</source>
        <translation>Detecting the page range…</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Saving failed: %1</translation>
    </message>
    <message>
        <source>未检测到所选书页，请调整位置或重新选择自动取主页。</source>
        <translation>The chosen page was not found; adjust the position or choose Automatic again.</translation>
    </message>
    <message>
        <source>无法打开书籍照片：%1</source>
        <translation>Cannot open the book photo: %1</translation>
    </message>
    <message>
        <source>已载入保存的页边和处理参数，可调整后重新生成。</source>
        <translation>The saved page edges and settings were loaded; adjust them and process again.</translation>
    </message>
    <message>
        <source>已取消，原图未修改</source>
        <translation>Cancelled; the original is unchanged</translation>
    </message>
    <message>
        <source>请检查页边与书脊附近的内容。</source>
        <translation>Please check the page margins and the content near the spine.</translation>
    </message>
    <message>
        <source>本页需要复核：%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>This page needs a review: %1
The original is saved at: %2; click “Adjust current page range” to correct it by hand.</translation>
    </message>
</context>
<context>
    <name>CacheItemWidget</name>
    <message>
        <source>左旋</source>
        <translation>Rotate left</translation>
    </message>
    <message>
        <source>右旋</source>
        <translation>Rotate right</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Move up</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Move down</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>CacheListWidget</name>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>确定删除此缓存图片？</source>
        <translation>Delete this cached image?</translation>
    </message>
</context>
<context>
    <name>CameraPropertiesDialog</name>
    <message>
        <source>亮度</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>对比度</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>饱和度</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>锐度</source>
        <translation>Sharpness</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>伽马</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>色调</source>
        <translation>Hue</translation>
    </message>
    <message>
        <source>白平衡模式</source>
        <translation>White balance mode</translation>
    </message>
    <message>
        <source>自动白平衡</source>
        <translation>Auto white balance</translation>
    </message>
    <message>
        <source>手动白平衡</source>
        <translation>Manual white balance</translation>
    </message>
    <message>
        <source>色温</source>
        <translation>Colour temperature</translation>
    </message>
    <message>
        <source>LED 亮度</source>
        <translation>LED brightness</translation>
    </message>
    <message>
        <source>曝光模式</source>
        <translation>Exposure mode</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>曝光时间</source>
        <translation>Exposure time</translation>
    </message>
    <message>
        <source>对焦模式</source>
        <translation>Focus mode</translation>
    </message>
    <message>
        <source>自动对焦 (AF)</source>
        <translation>Autofocus (AF)</translation>
    </message>
    <message>
        <source>手动对焦 (MF)</source>
        <translation>Manual focus (MF)</translation>
    </message>
    <message>
        <source>对焦距离</source>
        <translation>Focus distance</translation>
    </message>
    <message>
        <source>背光补偿</source>
        <translation>Backlight compensation</translation>
    </message>
    <message>
        <source>电源频率</source>
        <translation>Power line frequency</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>50 Hz</source>
        <translation>50 Hz</translation>
    </message>
    <message>
        <source>60 Hz</source>
        <translation>60 Hz</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>光圈</source>
        <translation>Iris</translation>
    </message>
    <message>
        <source>水平转动</source>
        <translation>Pan</translation>
    </message>
    <message>
        <source>俯仰</source>
        <translation>Tilt</translation>
    </message>
    <message>
        <source>翻滚</source>
        <translation>Roll</translation>
    </message>
    <message>
        <source>色彩</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>高级</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Properties</translation>
    </message>
    <message>
        <source>相机属性</source>
        <translation>Camera properties</translation>
    </message>
    <message>
        <source>设备已断开，无法继续调节属性</source>
        <translation>The device was disconnected; its properties can no longer be adjusted</translation>
    </message>
    <message>
        <source>此设备不支持对焦距离调节</source>
        <translation>This device does not support focus distance adjustment</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Restore defaults</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>开</source>
        <translation>On</translation>
    </message>
    <message>
        <source>电量</source>
        <translation>Battery</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>Got it</translation>
    </message>
    <message>
        <source>恢复默认失败，请重试</source>
        <translation>Restoring the defaults failed, please try again</translation>
    </message>
    <message>
        <source>部分设备属性读取失败</source>
        <translation>Some device properties could not be read</translation>
    </message>
    <message>
        <source>无法读取设备属性</source>
        <translation>Cannot read the device properties</translation>
    </message>
</context>
<context>
    <name>CameraService</name>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>Camera access is not allowed. Allow it under &quot;System permissions&quot; in the settings</translation>
    </message>
</context>
<context>
    <name>CaptureProcessor</name>
    <message>
        <source>输入图像为空</source>
        <translation>The input image is empty</translation>
    </message>
    <message>
        <source>开始处理...</source>
        <translation>Processing...</translation>
    </message>
    <message>
        <source>裁剪处理...</source>
        <translation>Cropping...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>The crop edges cannot be corrected safely. Adjust the crop area and try again.</translation>
    </message>
    <message>
        <source>应用效果...</source>
        <translation>Applying the effect...</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>The image effect failed. Check the model files and try again.</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>文字太淡，无法清晰转为黑白，本页已改为灰度。</source>
        <translation>The print is too faint for black and white; this page was kept in greyscale.</translation>
    </message>
    <message>
        <source>未找到页面边缘，已保存整个画面。</source>
        <translation>No page edge was found; the whole picture was saved.</translation>
    </message>
    <message>
        <source>找到的轮廓不像一页纸，已保存整个画面。</source>
        <translation>The outline found does not look like a page; the whole picture was saved.</translation>
    </message>
</context>
<context>
    <name>CheckableComboBox</name>
    <message>
        <source>搜索...</source>
        <translation>Search...</translation>
    </message>
    <message>
        <source>请选择语言</source>
        <translation>Select languages</translation>
    </message>
    <message>
        <source>已选 %1 种语言</source>
        <translation>%1 languages selected</translation>
    </message>
</context>
<context>
    <name>DiagnosticsPanel</name>
    <message>
        <source>摄像头</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>输入监控</source>
        <translation>Input monitoring</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>Requesting permission…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Allowed</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Not requested yet</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Not allowed</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Restricted by the system or organisation</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Managed by the system</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>受支持</source>
        <translation>Supported</translation>
    </message>
    <message>
        <source>已检测，无法读取 VID/PID</source>
        <translation>Detected, VID/PID unreadable</translation>
    </message>
    <message>
        <source>其他视频设备</source>
        <translation>Other video device</translation>
    </message>
    <message>
        <source>USB（已确认）</source>
        <translation>USB (confirmed)</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>应用：%1</source>
        <translation>Application: %1</translation>
    </message>
    <message>
        <source>操作系统：%1</source>
        <translation>Operating system: %1</translation>
    </message>
    <message>
        <source>内核：%1</source>
        <translation>Kernel: %1</translation>
    </message>
    <message>
        <source>架构：%1</source>
        <translation>Architecture: %1</translation>
    </message>
    <message>
        <source>FOLICA：%1</source>
        <translation>FOLICA: %1</translation>
    </message>
    <message>
        <source>%1权限：%2</source>
        <translation>%1 permission: %2</translation>
    </message>
    <message>
        <source>未检测到连接设备</source>
        <translation>No connected device detected</translation>
    </message>
    <message>
        <source>显示 %1 个，共 %2 个</source>
        <translation>Showing %1 of %2</translation>
    </message>
    <message>
        <source>共 %1 个</source>
        <translation>%1 in total</translation>
    </message>
    <message>
        <source>设备枚举尚未完成</source>
        <translation>Device enumeration has not finished</translation>
    </message>
    <message>
        <source>诊断接口不可用</source>
        <translation>The diagnostics interface is not available</translation>
    </message>
    <message>
        <source>设备诊断不可用，错误码：%1</source>
        <translation>Device diagnostics unavailable, error code: %1</translation>
    </message>
    <message>
        <source>未命名设备</source>
        <translation>Unnamed device</translation>
    </message>
    <message>
        <source>不可用</source>
        <translation>Unavailable</translation>
    </message>
    <message>
        <source>设备 ID 已截断</source>
        <translation>Device ID truncated</translation>
    </message>
    <message>
        <source>SDK 支持（不代表一定可打开）</source>
        <translation>Supported by the SDK (may still fail to open)</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Device diagnostics</translation>
    </message>
    <message>
        <source>用于检查当前系统环境和已连接的视频设备。设备接入或移除后会自动更新。</source>
        <translation>Checks the system environment and the connected video devices. Updates itself when devices are added or removed.</translation>
    </message>
    <message>
        <source>系统摘要</source>
        <translation>System summary</translation>
    </message>
    <message>
        <source>本机连接设备</source>
        <translation>Devices connected to this computer</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>识别结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>复制设备信息</source>
        <translation>Copy device information</translation>
    </message>
    <message>
        <source>导出诊断包</source>
        <translation>Export diagnostics package</translation>
    </message>
    <message>
        <source>设备信息已复制</source>
        <translation>Device information copied</translation>
    </message>
    <message>
        <source>ZIP 文件 (*.zip)</source>
        <translation>ZIP files (*.zip)</translation>
    </message>
    <message>
        <source>正在导出诊断包…</source>
        <translation>Exporting the diagnostics package…</translation>
    </message>
    <message>
        <source>已导出至：
%1</source>
        <translation>Exported to:
%1</translation>
    </message>
</context>
<context>
    <name>DiagnosticsService</name>
    <message>
        <source>无法创建诊断临时目录</source>
        <translation>Cannot create the temporary diagnostics folder</translation>
    </message>
    <message>
        <source>无法写入诊断摘要</source>
        <translation>Cannot write the diagnostics summary</translation>
    </message>
    <message>
        <source>无法复制诊断日志</source>
        <translation>Cannot copy the diagnostics logs</translation>
    </message>
    <message>
        <source>无法复制崩溃文件</source>
        <translation>Cannot copy the crash files</translation>
    </message>
    <message>
        <source>无法生成诊断压缩包</source>
        <translation>Cannot create the diagnostics archive</translation>
    </message>
    <message>
        <source>无法写入目标文件</source>
        <translation>Cannot write the target file</translation>
    </message>
    <message>
        <source>无法保存诊断压缩包</source>
        <translation>Cannot save the diagnostics archive</translation>
    </message>
</context>
<context>
    <name>DocumentModule</name>
    <message>
        <source>文档</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>扫描文档，支持自动裁剪、多页扫描、证件扫描</source>
        <translation>Document scanning: automatic cropping, multi-page and ID card scanning</translation>
    </message>
</context>
<context>
    <name>DocumentSettingsPanel</name>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Enter a prefix</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scan</translation>
    </message>
</context>
<context>
    <name>FocusPopup</name>
    <message>
        <source>自动对焦</source>
        <translation>Autofocus</translation>
    </message>
    <message>
        <source>手动对焦</source>
        <translation>Manual focus</translation>
    </message>
    <message>
        <source>近</source>
        <translation>Near</translation>
    </message>
    <message>
        <source>远</source>
        <translation>Far</translation>
    </message>
</context>
<context>
    <name>GuideDialog</name>
    <message>
        <source>下一个</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Skip</translation>
    </message>
</context>
<context>
    <name>ImageProcessingService</name>
    <message>
        <source>正在旋转图像...</source>
        <translation>Rotating the image...</translation>
    </message>
    <message>
        <source>图像转换失败</source>
        <translation>Image conversion failed</translation>
    </message>
    <message>
        <source>旋转完成</source>
        <translation>Rotation done</translation>
    </message>
    <message>
        <source>正在缩放图像...</source>
        <translation>Scaling the image...</translation>
    </message>
    <message>
        <source>缩放完成</source>
        <translation>Scaling done</translation>
    </message>
    <message>
        <source>检测完成</source>
        <translation>Detection done</translation>
    </message>
    <message>
        <source>正在检测文档边缘...</source>
        <translation>Detecting the document edges...</translation>
    </message>
    <message>
        <source>正在检测多个区域...</source>
        <translation>Detecting several regions...</translation>
    </message>
    <message>
        <source>正在裁剪图像...</source>
        <translation>Cropping the image...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>The crop edges cannot be corrected safely. Adjust the crop area and try again.</translation>
    </message>
    <message>
        <source>裁剪完成</source>
        <translation>Cropping done</translation>
    </message>
    <message>
        <source>正在转换灰度...</source>
        <translation>Converting to greyscale...</translation>
    </message>
    <message>
        <source>灰度转换完成</source>
        <translation>Greyscale conversion done</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>The image effect failed. Check the model files and try again.</translation>
    </message>
    <message>
        <source>正在添加水印...</source>
        <translation>Adding the watermark...</translation>
    </message>
    <message>
        <source>水印添加完成</source>
        <translation>Watermark added</translation>
    </message>
    <message>
        <source>输入图像为空</source>
        <translation>The input image is empty</translation>
    </message>
    <message>
        <source>正在旋转...</source>
        <translation>Rotating...</translation>
    </message>
    <message>
        <source>正在裁剪...</source>
        <translation>Cropping...</translation>
    </message>
    <message>
        <source>正在自动裁剪...</source>
        <translation>Cropping automatically...</translation>
    </message>
    <message>
        <source>正在应用效果...</source>
        <translation>Applying the effect...</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>无效的图像或路径</source>
        <translation>Invalid image or path</translation>
    </message>
    <message>
        <source>正在保存图像...</source>
        <translation>Saving the image...</translation>
    </message>
    <message>
        <source>保存失败，错误码: %1</source>
        <translation>Saving failed, error code: %1</translation>
    </message>
    <message>
        <source>保存完成</source>
        <translation>Saved</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择保存路径</source>
        <translation>Choose the save folder</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Cannot create the folder: %1</translation>
    </message>
    <message>
        <source>没有可以打开此文件的程序：%1</source>
        <translation>No program can open this file: %1</translation>
    </message>
    <message>
        <source>没有可以打开文件夹的程序：%1</source>
        <translation>No program can open the folder: %1</translation>
    </message>
    <message>
        <source>正在导出：等待导出完成，还是取消导出并退出？</source>
        <translation>An export is running: wait for it to finish, or cancel it and quit?</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>Wait</translation>
    </message>
    <message>
        <source>取消并退出</source>
        <translation>Cancel and quit</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <source>偏好设置</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>Theme</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>日志与诊断</source>
        <translation>Logs and diagnostics</translation>
    </message>
    <message>
        <source>在线帮助</source>
        <translation>Online help</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Photo</translation>
    </message>
    <message>
        <source>文档</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>条码</source>
        <translation>Barcode</translation>
    </message>
    <message>
        <source>展台</source>
        <translation>Whiteboard</translation>
    </message>
    <message>
        <source>书籍</source>
        <translation>Book</translation>
    </message>
    <message>
        <source>设备选择</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>WiFi 设备</source>
        <translation>Wi-Fi devices</translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Book scanning</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>%1模块设置
(开发中...)</source>
        <translation>%1 module settings
(in development...)</translation>
    </message>
    <message>
        <source>删除选中</source>
        <translation>Delete selected</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>确定删除选中的缓存图片？</source>
        <translation>Delete the selected cached images?</translation>
    </message>
    <message>
        <source>取消全选</source>
        <translation>Select none</translation>
    </message>
    <message>
        <source>退出全屏</source>
        <translation>Exit full screen</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>水印</source>
        <translation>Watermark</translation>
    </message>
    <message>
        <source>对焦</source>
        <translation>Focus</translation>
    </message>
    <message>
        <source>左旋转</source>
        <translation>Rotate left</translation>
    </message>
    <message>
        <source>右旋转</source>
        <translation>Rotate right</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>1:1 显示</source>
        <translation>Actual size</translation>
    </message>
    <message>
        <source>冻结</source>
        <translation>Freeze</translation>
    </message>
    <message>
        <source>画笔大小</source>
        <translation>Brush size</translation>
    </message>
    <message>
        <source>颜色选择</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>选择颜色</source>
        <translation>Choose Colour</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>箭头</source>
        <translation>Arrow</translation>
    </message>
    <message>
        <source>铅笔</source>
        <translation>Pencil</translation>
    </message>
    <message>
        <source>文本输入</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>橡皮擦</source>
        <translation>Eraser</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>正在检测设备...
若长时间没有反应，请更换USB接口或重启设备</source>
        <translation>Detecting devices...
If nothing happens for a long time, try another USB port or restart the device</translation>
    </message>
    <message>
        <source>未检测到设备
请连接高拍仪或检查USB连接</source>
        <translation>No device detected
Connect a document camera or check the USB connection</translation>
    </message>
    <message>
        <source>设备已断开连接
请重新连接设备</source>
        <translation>The device was disconnected
Please reconnect it</translation>
    </message>
    <message>
        <source>WiFi 设备已连接：%1</source>
        <translation>Wi-Fi device connected: %1</translation>
    </message>
    <message>
        <source>设备已连接：%1</source>
        <translation>Device connected: %1</translation>
    </message>
    <message>
        <source>WiFi 设备已断开：%1</source>
        <translation>Wi-Fi device disconnected: %1</translation>
    </message>
    <message>
        <source>设备已断开：%1</source>
        <translation>Device disconnected: %1</translation>
    </message>
    <message>
        <source>新手引导</source>
        <translation>Guide</translation>
    </message>
    <message>
        <source>拍摄文件保存成图片JPG、PNG或BMP格式</source>
        <translation>Take photos and save them as JPG, PNG or BMP images</translation>
    </message>
    <message>
        <source>扫描拍摄文档，保存成图片或文档PDF格式</source>
        <translation>Scan documents and save them as images or PDF documents</translation>
    </message>
    <message>
        <source>条码识别，按设定选项保存成图片或导出条码内容</source>
        <translation>Recognise barcodes and save the picture or the barcode contents, as chosen in the settings</translation>
    </message>
    <message>
        <source>实时查看预览，白板标注绘图，保存标注图片</source>
        <translation>Show the live picture, annotate it like a whiteboard and save the annotated image</translation>
    </message>
    <message>
        <source>扫描书籍，按照设定选项保存成图片或文档</source>
        <translation>Scan books and save the pages as pictures or documents, as chosen in the settings</translation>
    </message>
    <message>
        <source>新手引导，打开新手引导提示</source>
        <translation>Guide: show this tour of the window</translation>
    </message>
    <message>
        <source>切换软件语言</source>
        <translation>Change the language of the application</translation>
    </message>
    <message>
        <source>配置软件，导出软件配置和日志</source>
        <translation>Configure the application, export its settings and logs</translation>
    </message>
    <message>
        <source>选择主设备，切换设备分辨率，设置设备画面效果</source>
        <translation>Choose the camera, its resolution and its picture settings</translation>
    </message>
    <message>
        <source>选择对预览图像进行旋转、放大、缩小等工具</source>
        <translation>Rotate, zoom in or zoom out the preview and more</translation>
    </message>
    <message>
        <source>选择拍照模式、剪切模式、输出格式等操作</source>
        <translation>Choose the capture mode, cropping, output format and more</translation>
    </message>
    <message>
        <source>更新失败: %1</source>
        <translation>Update failed: %1</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Preparing the update...</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>You have the latest version</translation>
    </message>
    <message>
        <source>摄像头权限</source>
        <translation>Camera permission</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>The permission action could not be performed. Please try again later</translation>
    </message>
    <message>
        <source>正在等待摄像头授权…</source>
        <translation>Waiting for camera permission…</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>The camera is restricted by the system or your organisation</translation>
    </message>
    <message>
        <source>需要摄像头权限才能预览和拍照</source>
        <translation>Camera permission is needed to preview and capture</translation>
    </message>
    <message>
        <source>允许摄像头访问</source>
        <translation>Allow camera access</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Open system settings</translation>
    </message>
    <message>
        <source>适应屏幕</source>
        <translation>Fit to screen</translation>
    </message>
    <message>
        <source>删除选中项</source>
        <translation>Delete selected</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>图像数据无效</source>
        <translation>The image data is invalid</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>无法创建临时文件</source>
        <translation>A temporary file cannot be created</translation>
    </message>
    <message>
        <source>文件不存在，无法重命名</source>
        <translation>The file does not exist and cannot be renamed</translation>
    </message>
    <message>
        <source>重命名失败</source>
        <translation>Renaming failed</translation>
    </message>
    <message>
        <source>同名文件已存在</source>
        <translation>A file with this name already exists</translation>
    </message>
    <message>
        <source>确认删除</source>
        <translation>Confirm deletion</translation>
    </message>
    <message>
        <source>确定要删除此图像吗？</source>
        <translation>Delete this image?</translation>
    </message>
    <message>
        <source>确定要删除选中的图像吗？</source>
        <translation>Delete the selected image?</translation>
    </message>
    <message>
        <source>确定要删除选中的 %1 个图像吗？</source>
        <translation>Delete the %1 selected images?</translation>
    </message>
    <message>
        <source>无法打开浏览器，请手动访问帮助页面：%1</source>
        <translation>No browser could be opened. Please visit the help page yourself: %1</translation>
    </message>
    <message>
        <source>重命名失败：文件名过长，请缩短后重试</source>
        <translation>Renaming failed: the name is too long for the file system; shorten it and try again</translation>
    </message>
    <message>
        <source>无法使用此文件夹保存：%1</source>
        <translation>This folder cannot be used for saving: %1</translation>
    </message>
</context>
<context>
    <name>ModuleSettings</name>
    <message>
        <source>单码扫描</source>
        <translation>Single barcode</translation>
    </message>
    <message>
        <source>多码扫描</source>
        <translation>Multiple barcodes</translation>
    </message>
    <message>
        <source>网址访问</source>
        <translation>Open web address</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (image)</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Text+JPG</source>
        <translation>Text+JPG</translation>
    </message>
    <message>
        <source>Excel</source>
        <translation>Excel</translation>
    </message>
    <message>
        <source>Excel+JPG</source>
        <translation>Excel+JPG</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>日期时间</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>无后缀</source>
        <translation>No suffix</translation>
    </message>
    <message>
        <source>条码内容</source>
        <translation>Barcode content</translation>
    </message>
    <message>
        <source>拍照模式</source>
        <translation>Capture mode</translation>
    </message>
    <message>
        <source>拍照间隔</source>
        <translation>Capture interval</translation>
    </message>
    <message>
        <source>扫码模式</source>
        <translation>Scan mode</translation>
    </message>
    <message>
        <source>裁剪选择</source>
        <translation>Cropping</translation>
    </message>
    <message>
        <source>输出效果</source>
        <translation>Output effect</translation>
    </message>
    <message>
        <source>输出格式</source>
        <translation>Output format</translation>
    </message>
    <message>
        <source>命名方式</source>
        <translation>Naming</translation>
    </message>
    <message>
        <source>命名前缀</source>
        <translation>Name prefix</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>扫描单页</source>
        <translation>Single page</translation>
    </message>
    <message>
        <source>扫描多页</source>
        <translation>Multiple pages</translation>
    </message>
    <message>
        <source>扫描证件</source>
        <translation>ID card</translation>
    </message>
    <message>
        <source>正反面(左右横拼)</source>
        <translation>Front and back (side by side)</translation>
    </message>
    <message>
        <source>正反面(上下竖拼)</source>
        <translation>Front and back (top and bottom)</translation>
    </message>
    <message>
        <source>Text(OCR)</source>
        <translation>Text (OCR)</translation>
    </message>
    <message>
        <source>Excel(OCR)</source>
        <translation>Excel (OCR)</translation>
    </message>
    <message>
        <source>Word(OCR)</source>
        <translation>Word (OCR)</translation>
    </message>
    <message>
        <source>扫描模式</source>
        <translation>Scan mode</translation>
    </message>
    <message>
        <source>识别语言</source>
        <translation>Recognition languages</translation>
    </message>
    <message>
        <source>手动拍照</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>自动拍照</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>定时拍照</source>
        <translation>Timed</translation>
    </message>
    <message>
        <source>不裁剪</source>
        <translation>No cropping</translation>
    </message>
    <message>
        <source>自动裁剪</source>
        <translation>Automatic cropping</translation>
    </message>
    <message>
        <source>自动裁剪(多图)</source>
        <translation>Automatic cropping (several)</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>自定义(矩形)</source>
        <translation>Custom (rectangle)</translation>
    </message>
    <message>
        <source>原图</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>灰度</source>
        <translation>Greyscale</translation>
    </message>
    <message>
        <source>黑白</source>
        <translation>Black and white</translation>
    </message>
    <message>
        <source>黑白（保留印章）</source>
        <translation>Black and white (keep stamps)</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Enter a prefix</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Photo</translation>
    </message>
    <message>
        <source>单页</source>
        <translation>Single page</translation>
    </message>
    <message>
        <source>双页左翻</source>
        <translation>Two pages, left to right</translation>
    </message>
    <message>
        <source>双页右翻</source>
        <translation>Two pages, right to left</translation>
    </message>
    <message>
        <source>双页合并</source>
        <translation>Two pages merged</translation>
    </message>
    <message>
        <source>自动取主页</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Left page</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Right page</translation>
    </message>
    <message>
        <source>精细</source>
        <translation>Fine</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>分页模式</source>
        <translation>Page mode</translation>
    </message>
    <message>
        <source>单页取页</source>
        <translation>Page to take</translation>
    </message>
    <message>
        <source>黑白质量</source>
        <translation>Black-and-white quality</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>Start recording</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>The camera is not initialised</translation>
    </message>
    <message>
        <source>命名前缀过长：文件名将超出文件系统允许的长度</source>
        <translation>The name prefix is too long: file names would exceed what the file system allows</translation>
    </message>
    <message>
        <source>英语</source>
        <translation>English</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>Chinese (Simplified)</translation>
    </message>
    <message>
        <source>繁体中文</source>
        <translation>Chinese (Traditional)</translation>
    </message>
    <message>
        <source>日语</source>
        <translation>Japanese</translation>
    </message>
    <message>
        <source>韩语</source>
        <translation>Korean</translation>
    </message>
    <message>
        <source>德语</source>
        <translation>German</translation>
    </message>
    <message>
        <source>法语</source>
        <translation>French</translation>
    </message>
    <message>
        <source>西班牙语</source>
        <translation>Spanish</translation>
    </message>
    <message>
        <source>意大利语</source>
        <translation>Italian</translation>
    </message>
    <message>
        <source>葡萄牙语</source>
        <translation>Portuguese</translation>
    </message>
    <message>
        <source>荷兰语</source>
        <translation>Dutch</translation>
    </message>
    <message>
        <source>波兰语</source>
        <translation>Polish</translation>
    </message>
    <message>
        <source>瑞典语</source>
        <translation>Swedish</translation>
    </message>
    <message>
        <source>捷克语</source>
        <translation>Czech</translation>
    </message>
    <message>
        <source>罗马尼亚语</source>
        <translation>Romanian</translation>
    </message>
    <message>
        <source>土耳其语</source>
        <translation>Turkish</translation>
    </message>
    <message>
        <source>俄语</source>
        <translation>Russian</translation>
    </message>
</context>
<context>
    <name>NoticeBar</name>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>OcrProgressPanel</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>正在取消文字识别…</source>
        <translation>Cancelling text recognition…</translation>
    </message>
    <message>
        <source>正在识别文字：第 %1 页，共 %2 页</source>
        <translation>Recognising text: page %1 of %2</translation>
    </message>
</context>
<context>
    <name>OutputService</name>
    <message>
        <source>此页未丢失，已保存到文件夹：%1</source>
        <translation>The page is not lost: it was kept in the folder %1</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Cannot create the folder: %1</translation>
    </message>
    <message>
        <source>图像为空，无法保存</source>
        <translation>The image is empty and cannot be saved</translation>
    </message>
    <message>
        <source>保存路径为空</source>
        <translation>The save folder is empty</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Saving failed: %1</translation>
    </message>
    <message>
        <source>没有要保存的图像</source>
        <translation>There is no image to save</translation>
    </message>
    <message>
        <source>没有要导出的图像</source>
        <translation>There is no image to export</translation>
    </message>
    <message>
        <source>无法创建 PDF: %1</source>
        <translation>Cannot create the PDF: %1</translation>
    </message>
    <message>
        <source>Excel 导出失败: %1</source>
        <translation>Excel export failed: %1</translation>
    </message>
    <message>
        <source>请先选择 OCR 识别语言</source>
        <translation>Select an OCR language first</translation>
    </message>
    <message>
        <source>未识别到有效文字</source>
        <translation>No text recognised</translation>
    </message>
    <message>
        <source>输出文件为空</source>
        <translation>The output file is empty</translation>
    </message>
    <message>
        <source>识别结果与所选 OCR 语言不一致</source>
        <translation>The recognised text does not match the selected OCR language</translation>
    </message>
    <message>
        <source>生成的 Word/Excel 文件无效</source>
        <translation>The Word/Excel file written is not valid</translation>
    </message>
    <message>
        <source>无法读取输出文件</source>
        <translation>Cannot read the output file</translation>
    </message>
    <message>
        <source>导出结果未通过校验</source>
        <translation>The exported result failed its check</translation>
    </message>
    <message>
        <source>OCR 导出失败，请检查保存目录权限、磁盘空间及 OCR 是否可用</source>
        <translation>OCR export failed. Check the save folder&apos;s permissions, the free disk space and whether OCR is available</translation>
    </message>
    <message>
        <source>OCR 失败：%1，未保存文件</source>
        <translation>OCR failed: %1; no file was saved</translation>
    </message>
    <message>
        <source>OCR Word 失败：%1，未保存文件</source>
        <translation>OCR Word failed: %1; no file was saved</translation>
    </message>
    <message>
        <source>文字识别已取消，未保存文件</source>
        <translation>Text recognition was cancelled; no file was saved</translation>
    </message>
    <message>
        <source>OCR 导出失败：%1</source>
        <translation>OCR export failed: %1</translation>
    </message>
</context>
<context>
    <name>PhotoModule</name>
    <message>
        <source>拍照</source>
        <translation>Photo</translation>
    </message>
    <message>
        <source>快速拍照，支持倒计时和连续拍照</source>
        <translation>Quick photos with countdown and continuous capture</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Enter a prefix</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsViewModel</name>
    <message>
        <source>选择保存路径</source>
        <translation>Choose the save folder</translation>
    </message>
</context>
<context>
    <name>PhotoViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>The camera is not initialised</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Cannot get an image</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Saving the image failed</translation>
    </message>
    <message>
        <source>未生成有效图像</source>
        <translation>No valid image was produced</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>图片区域需要位于照片内，四角不能交叉，最多 64 个区域。</source>
        <translation>Picture areas must lie inside the photo, their corners must not cross, and there can be at most 64 areas.</translation>
    </message>
</context>
<context>
    <name>RecordingService</name>
    <message>
        <source>已在录制中</source>
        <translation>Already recording</translation>
    </message>
    <message>
        <source>无效的视频分辨率: %1x%2</source>
        <translation>Invalid video resolution: %1x%2</translation>
    </message>
    <message>
        <source>创建录制器失败</source>
        <translation>Creating the recorder failed</translation>
    </message>
    <message>
        <source>启动录制失败</source>
        <translation>Starting the recording failed</translation>
    </message>
</context>
<context>
    <name>ScanPedalInput</name>
    <message>
        <source>保存失败，请重试。</source>
        <translation>Saving failed, please try again.</translation>
    </message>
    <message>
        <source>请只踩踏一个按键，不要同时按其他键。</source>
        <translation>Press only one key; do not press other keys at the same time.</translation>
    </message>
    <message>
        <source>请前往设置→系统权限，允许脚踏板的输入监控权限后返回重试。</source>
        <translation>Go to Settings → System permissions, allow input monitoring for the foot pedal, then try again.</translation>
    </message>
</context>
<context>
    <name>ScanPedalSettingsPage</name>
    <message>
        <source>踩下</source>
        <translation>Press</translation>
    </message>
    <message>
        <source>松开</source>
        <translation>Release</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Foot pedal</translation>
    </message>
    <message>
        <source>绑定设备后，踩踏即可扫描。</source>
        <translation>Once a device is bound, pressing the pedal scans.</translation>
    </message>
    <message>
        <source>设备绑定</source>
        <translation>Device binding</translation>
    </message>
    <message>
        <source>启用脚踏板</source>
        <translation>Enable the foot pedal</translation>
    </message>
    <message>
        <source>学习后，踩踏一次触发当前模块扫描。仅在主窗口位于前台且未处理图片时生效。</source>
        <translation>After learning, one press scans in the current module. Only while the main window is in front and no image is being processed.</translation>
    </message>
    <message>
        <source>
读取输入设备需要所在用户属于 input 组（加入后需重新登录），使用普通用户权限监听，不独占设备。请只绑定专用键盘式 HID 脚踏板；程序前台时识别踏板并过滤对应按键，后台时释放监听，踏板可能像键盘一样输入按键。普通键盘不要作为脚踏板绑定。</source>
        <translation>
Reading input devices needs the user to be in the input group (log in again after joining). Listening uses normal user rights and does not grab the device. Bind only a dedicated keyboard-type HID foot pedal: while the program is in front the pedal is recognised and its key filtered; in the background listening stops and the pedal may type like a keyboard. Do not bind an ordinary keyboard as a foot pedal.</translation>
    </message>
    <message>
        <source>前往系统权限</source>
        <translation>Open system permissions</translation>
    </message>
    <message>
        <source>已绑定设备</source>
        <translation>Bound device</translation>
    </message>
    <message>
        <source>触发按键</source>
        <translation>Trigger key</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>此平台暂不支持脚踏板绑定</source>
        <translation>Foot pedal binding is not supported on this platform</translation>
    </message>
    <message>
        <source>输入监听不可用，请重启程序后重试</source>
        <translation>Input listening is not available; restart the program and try again</translation>
    </message>
    <message>
        <source>未绑定</source>
        <translation>Not bound</translation>
    </message>
    <message>
        <source>未连接，请插入设备；更换接口后可能需要重新学习</source>
        <translation>Not connected: plug in the device; after changing the port you may need to learn again</translation>
    </message>
    <message>
        <source>设备身份不唯一，请重新学习</source>
        <translation>The device identity is not unique; please learn again</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>已停用</source>
        <translation>Disabled</translation>
    </message>
    <message>
        <source>请允许输入监控，然后返回重试</source>
        <translation>Allow input monitoring, then try again</translation>
    </message>
    <message>
        <source>请先松开脚踏板，再踩踏扫描</source>
        <translation>Release the pedal first, then press it to scan</translation>
    </message>
    <message>
        <source>重新学习</source>
        <translation>Learn again</translation>
    </message>
    <message>
        <source>开始学习</source>
        <translation>Start learning</translation>
    </message>
    <message>
        <source>解除绑定</source>
        <translation>Unbind</translation>
    </message>
    <message>
        <source>学习脚踏板</source>
        <translation>Learn the foot pedal</translation>
    </message>
    <message>
        <source>请踩下并松开脚踏板一次。学习期间不会扫描。</source>
        <translation>Press and release the foot pedal once. Nothing is scanned while learning.</translation>
    </message>
    <message>
        <source>踩下、松开、确认</source>
        <translation>Press, release, confirm</translation>
    </message>
    <message>
        <source>等待踩踏</source>
        <translation>Waiting for a press</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>使用此绑定</source>
        <translation>Use this binding</translation>
    </message>
    <message>
        <source>已识别</source>
        <translation>Recognised</translation>
    </message>
    <message>
        <source>设备：%1
按键：%2
请确认这是你的脚踏板。</source>
        <translation>Device: %1
Key: %2
Please confirm that this is your foot pedal.</translation>
    </message>
    <message>
        <source>设备已断开，请重新踩踏。</source>
        <translation>The device was disconnected; press again.</translation>
    </message>
    <message>
        <source>学习超时，原绑定未更改，请重试。</source>
        <translation>Learning timed out; the binding is unchanged. Please try again.</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>标准压缩</source>
        <translation>Standard compression</translation>
    </message>
    <message>
        <source>低压缩率</source>
        <translation>Low compression</translation>
    </message>
    <message>
        <source>高压缩率</source>
        <translation>High compression</translation>
    </message>
    <message>
        <source>保存未经裁剪、展平的拍摄原图，便于重新调整，会占用额外磁盘空间。此设置对后续扫描生效。关闭后，成功保存结果的原图将在下次扫描或退出时清理；失败、取消或尚未完整导出时仍保留。清理后无法重新调整历史书页。</source>
        <translation>Keeps the uncropped, unflattened original captures so they can be adjusted again; this uses extra disk space. Applies to later scans. When off, originals of successfully saved results are removed at the next scan or on exit; failed, cancelled or incompletely exported ones are kept. Removed originals cannot be adjusted again.</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>图像</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Foot pedal</translation>
    </message>
    <message>
        <source>系统权限</source>
        <translation>System permissions</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Device diagnostics</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>图像压缩选项</source>
        <translation>Image compression</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Book scanning</translation>
    </message>
    <message>
        <source>JPG(图像)</source>
        <translation>JPG (image)</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (image)</translation>
    </message>
    <message>
        <source>保留书扫原图</source>
        <translation>Keep book scan originals</translation>
    </message>
    <message>
        <source>保留拍摄原图，便于重新处理，会占用额外磁盘空间。</source>
        <translation>Keep the original captures for reprocessing; this uses extra disk space.</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Restore defaults</translation>
    </message>
</context>
<context>
    <name>SharedCameraViewModel</name>
    <message>
        <source>等待授权的设备已断开</source>
        <translation>The device awaiting permission was disconnected</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>The camera is restricted by the system or your organisation</translation>
    </message>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>Camera access is not allowed. Allow it under &quot;System permissions&quot; in the settings</translation>
    </message>
    <message>
        <source>摄像头没有画面，未保存。请检查摄像头的连接，或重新插拔摄像头。</source>
        <translation>The camera shows no picture; nothing was saved. Check the camera's connection, or unplug it and plug it in again.</translation>
    </message>
</context>
<context>
    <name>SharedPreviewWidget</name>
    <message>
        <source>正在处理...</source>
        <translation>Processing...</translation>
    </message>
</context>
<context>
    <name>SystemPermissionPanel</name>
    <message>
        <source>摄像头</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>用于实时预览、拍照和录像</source>
        <translation>For live preview, photos and recording</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>仅在录制声音时使用</source>
        <translation>Only used when recording sound</translation>
    </message>
    <message>
        <source>输入监控（脚踏板）</source>
        <translation>Input monitoring (foot pedal)</translation>
    </message>
    <message>
        <source>用于学习脚踏板和踩踏扫描。读取输入设备需要当前用户属于 input 组；加入后需重新登录。</source>
        <translation>For learning the foot pedal and scanning with it. Reading input devices needs the user to be in the input group; log in again after joining.</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>Requesting permission…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Allowed</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Not requested yet</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Not allowed</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Restricted by the system or organisation</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Managed by the system</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>请求访问</source>
        <translation>Request access</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Open system settings</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>The permission action could not be performed. Please try again later</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>软件更新</source>
        <translation>Software update</translation>
    </message>
    <message>
        <source>正在检查更新...</source>
        <translation>Checking for updates...</translation>
    </message>
    <message>
        <source>稍后</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>立即更新</source>
        <translation>Update now</translation>
    </message>
    <message>
        <source>当前版本: v%1</source>
        <translation>Current version: v%1</translation>
    </message>
    <message>
        <source>取消更新</source>
        <translation>Cancel update</translation>
    </message>
    <message>
        <source>发现新版本: v%1</source>
        <translation>New version found: v%1</translation>
    </message>
    <message>
        <source>可以更新到新版本</source>
        <translation>A new version is available</translation>
    </message>
    <message>
        <source>正在下载...</source>
        <translation>Downloading...</translation>
    </message>
    <message>
        <source>正在下载... (%1 MB)</source>
        <translation>Downloading... (%1 MB)</translation>
    </message>
    <message>
        <source>正在下载... %1%</source>
        <translation>Downloading... %1%</translation>
    </message>
    <message>
        <source>更新已就绪，请重启应用</source>
        <translation>The update is ready; please restart the application</translation>
    </message>
    <message>
        <source>已取消更新</source>
        <translation>Update cancelled</translation>
    </message>
    <message>
        <source>更新中...</source>
        <translation>Updating...</translation>
    </message>
    <message>
        <source>正在应用更新...</source>
        <translation>Applying the update...</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Preparing the update...</translation>
    </message>
</context>
<context>
    <name>Varnel::UpdateService</name>
    <message>
        <source>准备更新失败</source>
        <translation>Preparing the update failed</translation>
    </message>
    <message>
        <source>Failed to launch update helper with admin privileges</source>
        <translation>Failed to launch update helper with admin privileges</translation>
    </message>
</context>
<context>
    <name>WatermarkPopup</name>
    <message>
        <source>内容</source>
        <translation>Content</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>字号</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>透明度</source>
        <translation>Opacity</translation>
    </message>
    <message>
        <source>样式</source>
        <translation>Style</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>不透明</source>
        <translation>Opaque</translation>
    </message>
    <message>
        <source>半透明</source>
        <translation>Semi-transparent</translation>
    </message>
    <message>
        <source>水平显示</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>垂直显示</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <source>倾斜显示</source>
        <translation>Diagonal</translation>
    </message>
    <message>
        <source>内容填满整个页面</source>
        <translation>Content fills the whole page</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上左边对齐</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上居中对齐</source>
        <translation>Top centre</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上右边对齐</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上左边对齐</source>
        <translation>Middle left</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上居中对齐</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上右边对齐</source>
        <translation>Middle right</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上左边对齐</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上居中对齐</source>
        <translation>Bottom centre</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上右边对齐</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>选择图片水印</source>
        <translation>Choose a watermark image</translation>
    </message>
    <message>
        <source>无水印</source>
        <translation>No watermark</translation>
    </message>
    <message>
        <source>添加水印</source>
        <translation>Add watermark</translation>
    </message>
    <message>
        <source>图片文件 (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>Image files (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
</context>
<context>
    <name>WhiteboardModule</name>
    <message>
        <source>展台</source>
        <translation>Whiteboard</translation>
    </message>
    <message>
        <source>实时展示画面，支持批注和录制</source>
        <translation>Live picture with annotation and recording</translation>
    </message>
</context>
<context>
    <name>WhiteboardViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>The camera is not initialised</translation>
    </message>
    <message>
        <source>视图未初始化</source>
        <translation>The view is not initialised</translation>
    </message>
    <message>
        <source>无法获取当前帧</source>
        <translation>Cannot get the current frame</translation>
    </message>
    <message>
        <source>截图合成失败</source>
        <translation>Composing the screenshot failed</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Saving the image failed</translation>
    </message>
</context>
<context>
    <name>WifiDeviceDialog</name>
    <message>
        <source>WiFi 设备管理</source>
        <translation>Wi-Fi devices</translation>
    </message>
    <message>
        <source>搜索设备（路由器模式）</source>
        <translation>Search devices (router mode)</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>添加选中</source>
        <translation>Add selected</translation>
    </message>
    <message>
        <source>手动添加</source>
        <translation>Add manually</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>最近使用（点击填入，右键删除）</source>
        <translation>Recently used (click to fill in, right-click to remove)</translation>
    </message>
    <message>
        <source>STA 配置</source>
        <translation>STA settings</translation>
    </message>
    <message>
        <source>显示密码</source>
        <translation>Show password</translation>
    </message>
    <message>
        <source>可选，留空自动</source>
        <translation>Optional; empty for automatic</translation>
    </message>
    <message>
        <source>密码:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>静态IP:</source>
        <translation>Static IP:</translation>
    </message>
    <message>
        <source>启用 STA</source>
        <translation>Enable STA</translation>
    </message>
    <message>
        <source>将设备连接至上方路由器 WiFi（STA 模式）</source>
        <translation>Connect the device to the router Wi-Fi above (STA mode)</translation>
    </message>
    <message>
        <source>恢复 AP 模式</source>
        <translation>Restore AP mode</translation>
    </message>
    <message>
        <source>清除设备 STA 配置，恢复设备热点（AP）模式</source>
        <translation>Clear the device&apos;s STA settings and restore its hotspot (AP) mode</translation>
    </message>
    <message>
        <source>历史配置（点击填入，右键移除记录）</source>
        <translation>Previous settings (click to fill in, right-click to remove)</translation>
    </message>
    <message>
        <source>隐藏密码</source>
        <translation>Hide password</translation>
    </message>
    <message>
        <source>静态IP: %1</source>
        <translation>Static IP: %1</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>移除记录</source>
        <translation>Remove entry</translation>
    </message>
    <message>
        <source>正在搜索局域网设备</source>
        <translation>Searching the local network for devices</translation>
    </message>
    <message>
        <source>未找到设备，请确认WIFI设备已启动或连接路由器并重试</source>
        <translation>No device found. Make sure the Wi-Fi device is on or connected to the router and try again</translation>
    </message>
</context>
<context>
    <name>OcrWorker</name>
    <message>
        <source>没有可识别的图像</source>
        <translation>No image to recognise</translation>
    </message>
    <message>
        <source>文字识别不可用</source>
        <translation>Text recognition is not available</translation>
    </message>
    <message>
        <source>所选识别语言未安装</source>
        <translation>The selected recognition language is not installed</translation>
    </message>
    <message>
        <source>文字识别失败</source>
        <translation>Text recognition failed</translation>
    </message>
    <message>
        <source>图像太小，未识别到文字</source>
        <translation>The image is too small; no text was recognised</translation>
    </message>
    <message>
        <source>未识别到文字</source>
        <translation>No text was recognised</translation>
    </message>
    <message>
        <source>无法写入识别结果文件，请检查保存目录权限和磁盘空间</source>
        <translation>The recognised text could not be written; check the permissions of the save folder and the free space</translation>
    </message>
</context>
<context>
    <name>WholeFile</name>
    <message>
        <source>保存文件夹不可写入</source>
        <translation>The save folder cannot be written to</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>The file name is too long</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>The disk is full</translation>
    </message>
    <message>
        <source>保存文件夹不存在</source>
        <translation>The save folder does not exist</translation>
    </message>
    <message>
        <source>目标不是普通文件</source>
        <translation>The target is not a regular file</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
</TS>
