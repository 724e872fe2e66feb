<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv_SE" sourcelanguage="zh_CN">
<context>
    <name>AppMessageBox</name>
    <message>
        <source>取消</source>
        <translation>Avbryt</translation>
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
        <translation>Kamerabehörighet</translation>
    </message>
    <message>
        <source>摄像头权限未允许，是否打开系统设置？</source>
        <translation>Åtkomst till kameran är inte tillåten. Öppna systeminställningarna?</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Kameran är begränsad av systemet eller din organisation</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Behörighetsåtgärden kunde inte utföras. Försök igen senare</translation>
    </message>
</context>
<context>
    <name>BarcodeModule</name>
    <message>
        <source>条码</source>
        <translation>Streckkod</translation>
    </message>
    <message>
        <source>条码扫描，支持单码/多码识别、多种输出格式</source>
        <translation>Streckkodsläsning: en eller flera koder, flera utdataformat</translation>
    </message>
</context>
<context>
    <name>BarcodeSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Ange ett prefix</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Skanna</translation>
    </message>
</context>
<context>
    <name>BarcodeViewModel</name>
    <message>
        <source>条码识别功能不可用</source>
        <translation>Streckkodsigenkänning är inte tillgänglig</translation>
    </message>
    <message>
        <source>无法获取摄像头画面</source>
        <translation>Det går inte att hämta kamerabilden</translation>
    </message>
    <message>
        <source>未识别到条码</source>
        <translation>Ingen streckkod kändes igen</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Det gick inte att spara: %1</translation>
    </message>
    <message>
        <source>未识别到条码或网址</source>
        <translation>Ingen streckkod eller webbadress kändes igen</translation>
    </message>
    <message>
        <source>已识别：%1</source>
        <translation>Läst: %1</translation>
    </message>
</context>
<context>
    <name>BookGeometryDialog</name>
    <message>
        <source>边界由用户确认，请核对页边和正文是否完整。</source>
        <translation>Kanterna har bekräftats av dig; kontrollera att sidkanterna och texten är fullständiga.</translation>
    </message>
    <message>
        <source>书脊应在左右页之间连续延伸，不能折返或交叉。</source>
        <translation>Bokryggen måste löpa obruten mellan vänster och höger sida och får inte vända eller korsa sig själv.</translation>
    </message>
    <message>
        <source>请将书脊控制点放在照片内。</source>
        <translation>Placera bokryggens kontrollpunkter inuti fotot.</translation>
    </message>
    <message>
        <source>曲线越出照片或发生交叉，请调整页边弧线和书脊。</source>
        <translation>En kurva går utanför fotot eller korsar en annan; justera kantkurvorna och bokryggen.</translation>
    </message>
    <message>
        <source>四角需要位于照片内，不能交叉或重叠。</source>
        <translation>De fyra hörnen måste ligga inuti fotot och får inte korsa eller överlappa varandra.</translation>
    </message>
    <message>
        <source>物理页边无效或不连续，请调整四角、弧线和书脊。</source>
        <translation>Sidkanterna är ogiltiga eller brutna; justera hörnen, kurvorna och bokryggen.</translation>
    </message>
    <message>
        <source>书页范围调整</source>
        <translation>Justera sidans område</translation>
    </message>
    <message>
        <source>拖动圆点调整四角和书脊，拖动方点调整页边，双击方点拉直该边。滚轮缩放，中键或空格加拖动平移；Ctrl+Z 撤销，Ctrl+Y 重做，Ctrl+0 适合窗口，Ctrl+R 重置范围。</source>
        <translation>Dra de runda punkterna för att justera hörnen och bokryggen och de fyrkantiga för att justera kanterna; dubbelklicka på en fyrkantig punkt för att räta ut dess kant. Mushjulet zoomar, mittknappen eller Blanksteg plus dra panorerar; Ctrl+Z ångra, Ctrl+Y gör om, Ctrl+0 anpassa till fönstret, Ctrl+R återställ området.</translation>
    </message>
    <message>
        <source>自动检测未通过，当前为手动参考框，请对齐实际纸张边缘。</source>
        <translation>Den automatiska identifieringen misslyckades; detta är en manuell hjälpram. Rikta in den mot papperets verkliga kanter.</translation>
    </message>
    <message>
        <source>部分书页在照片外，只能确认当前可见范围。</source>
        <translation>En del av sidan ligger utanför fotot; bara det synliga området kan bekräftas.</translation>
    </message>
    <message>
        <source>书页边界</source>
        <translation>Sidkanter</translation>
    </message>
    <message>
        <source>图片区域</source>
        <translation>Bildområden</translation>
    </message>
    <message>
        <source>删除所选图片区域</source>
        <translation>Ta bort markerat bildområde</translation>
    </message>
    <message>
        <source>恢复自动识别</source>
        <translation>Återställ automatisk igenkänning</translation>
    </message>
    <message>
        <source>拖动方点调整页边，双击方点拉直该边</source>
        <translation>Dra de fyrkantiga punkterna för att justera kanterna; dubbelklicka för att räta ut kanten</translation>
    </message>
    <message>
        <source>图片区域：在空白位置拖动新增框，拖动框内移动、四角缩放，Delete 删除；Ctrl+Z 撤销，Ctrl+Y 重做。</source>
        <translation>Bildområden: dra på en tom yta för att lägga till en ram, dra inuti den för att flytta den, i hörnen för att ändra storlek, Delete tar bort den; Ctrl+Z ångra, Ctrl+Y gör om.</translation>
    </message>
    <message>
        <source>取消，保留原图</source>
        <translation>Avbryt, behåll originalet</translation>
    </message>
    <message>
        <source>使用这些边界</source>
        <translation>Använd de här kanterna</translation>
    </message>
    <message>
        <source>确认当前书页边界并处理</source>
        <translation>Bekräfta de aktuella sidkanterna och bearbeta</translation>
    </message>
</context>
<context>
    <name>BookModule</name>
    <message>
        <source>书籍</source>
        <translation>Bok</translation>
    </message>
    <message>
        <source>书籍扫描，支持分页模式</source>
        <translation>Bokskanning med sidlägen</translation>
    </message>
</context>
<context>
    <name>BookScanService</name>
    <message>
        <source>正在精修文字行，请稍候…</source>
        <translation>Förfinar textrader, vänta…</translation>
    </message>
    <message>
        <source>正在校正书脊与页边…</source>
        <translation>Korrigerar bokryggen och sidkanterna…</translation>
    </message>
    <message>
        <source>正在生成展平图片…</source>
        <translation>Skapar den utplattade bilden…</translation>
    </message>
    <message>
        <source>正在生成黑白二值化图片…</source>
        <translation>Skapar svartvit bild…</translation>
    </message>
    <message>
        <source>正在进行书页曲面展平…</source>
        <translation>Plattar ut sidans yta…</translation>
    </message>
    <message>
        <source>正在校正文字行…</source>
        <translation>Rätar ut textrader…</translation>
    </message>
    <message>
        <source>正在检查并修复压页手指…</source>
        <translation>Letar efter och tar bort fingrar på sidan…</translation>
    </message>
    <message>
        <source>正在分析书页范围…</source>
        <translation>Analyserar sidans område…</translation>
    </message>
    <message>
        <source>已完成几何校正，曲面展平未完成，请检查结果。</source>
        <translation>Geometrin har korrigerats, men utplattningen slutfördes inte; kontrollera resultatet.</translation>
    </message>
    <message>
        <source>已展平照片内可见书页。部分纸张超出画面，请检查页边及内容是否完整。</source>
        <translation>De synliga sidorna har plattats ut. En del av papperet är utanför bilden; kontrollera att kanter och innehåll är fullständiga.</translation>
    </message>
    <message>
        <source>展平完成，请检查页边与书脊附近的内容。</source>
        <translation>Utplattningen är klar; kontrollera innehållet nära sidkanterna och bokryggen.</translation>
    </message>
    <message>
        <source>书页展平完成</source>
        <translation>Sidan har plattats ut</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Sidbearbetningen avbröts; originalet har behållits.</translation>
    </message>
    <message>
        <source>书页处理超过时限，已停止任务并保留原图。可调整书页范围后重试。</source>
        <translation>Sidbearbetningen tog för lång tid och stoppades; originalet har behållits. Justera sidans område och försök igen.</translation>
    </message>
    <message>
        <source>当前页边可能裁到文字，已保留原图。请向外调整页边后重试。</source>
        <translation>De aktuella sidkanterna kan skära av text; originalet har behållits. Flytta kanterna utåt och försök igen.</translation>
    </message>
    <message>
        <source>书页靠近照片边缘，无法确认正文是否被截断，已保留原图。请将整本书移入画面，或调整当前书页范围后重试。</source>
        <translation>Sidan ligger nära fotots kant, så avskuren text kan inte uteslutas; originalet har behållits. Få med hela boken i bilden eller justera sidans område och försök igen.</translation>
    </message>
    <message>
        <source>书页处理未完成，已保留原图。可检查并手动调整范围后重试。</source>
        <translation>Sidbearbetningen slutfördes inte; originalet har behållits. Kontrollera området, justera det för hand och försök igen.</translation>
    </message>
    <message>
        <source>图文页面请使用双页范围调整，原图已保留。</source>
        <translation>Justera uppslagets område för sidor med bilder; originalet har behållits.</translation>
    </message>
    <message>
        <source>图像为空</source>
        <translation>Bilden är tom</translation>
    </message>
    <message>
        <source>书扫模型不可用，原图已保留。</source>
        <translation>Modellerna för bokskanning är inte tillgängliga; originalet har behållits.</translation>
    </message>
    <message>
        <source>无法读取书页图像，原图已保留。</source>
        <translation>Sidbilden kan inte läsas; originalet har behållits.</translation>
    </message>
    <message>
        <source>书页处理未通过，原图已保留。请检查书页范围或版式。</source>
        <translation>Sidbearbetningen klarade inte kontrollen; originalet har behållits. Kontrollera sidans område eller layout.</translation>
    </message>
    <message>
        <source>正在检测并展平书页…</source>
        <translation>Identifierar och plattar ut sidorna…</translation>
    </message>
    <message>
        <source>书页处理超时，原图已保留。</source>
        <translation>Tidsgränsen för sidbearbetningen nåddes; originalet har behållits.</translation>
    </message>
    <message>
        <source>书页展平完成，请检查图片区域与周围文字。</source>
        <translation>Sidan har plattats ut; kontrollera bildområdena och texten runt dem.</translation>
    </message>
    <message>
        <source>书页处理失败，已保留原图。</source>
        <translation>Sidbearbetningen misslyckades; originalet har behållits.</translation>
    </message>
</context>
<context>
    <name>BookSettingsPanel</name>
    <message>
        <source>单页只输出所选一侧书页；双页左翻按左页、右页输出；双页右翻按右页、左页输出；双页合并输出一张横向拼图。</source>
        <translation>En sida sparar bara den valda sidan; uppslag vänster till höger sparar först vänster och sedan höger sida; höger till vänster först höger och sedan vänster; sammanfogat uppslag sparar en enda liggande bild.</translation>
    </message>
    <message>
        <source>自动优先取完整、占主要画面的书页；两页接近时首次取左页，扫描后保持所选侧。重新选择自动可重新判断。</source>
        <translation>Automatiskt tar den fullständiga sida som fyller större delen av bilden; är de lika tas vänster sida först, och efter skanningen behålls den valda sidan. Välj Automatiskt igen för att avgöra på nytt.</translation>
    </message>
    <message>
        <source>正文和背景按黑白处理，检测到的红色、蓝色印章保留原色。</source>
        <translation>Text och bakgrund blir svartvita; identifierade röda och blå stämplar behåller sin färg.</translation>
    </message>
    <message>
        <source>保留更细腻的笔画边缘，图片尺寸较大。</source>
        <translation>Behåller finare streckkanter; större filer.</translation>
    </message>
    <message>
        <source>图片尺寸较小，便于查看和分享。</source>
        <translation>Mindre filer, lätta att visa och dela.</translation>
    </message>
    <message>
        <source>勾选后，文字为黑白，照片和插图保留明暗细节。取消勾选后，照片和插图也转成纯黑白。</source>
        <translation>Markerad: texten blir svartvit medan foton och illustrationer behåller sina nyanser. Avmarkerad: även foton och illustrationer blir rent svartvita.</translation>
    </message>
    <message>
        <source>仅修复书页空白边缘的压页手指；遮住正文、图片或印章时保留原样。</source>
        <translation>Tar bara bort fingrar på de tomma marginalerna; fingrar över text, bilder eller stämplar lämnas som de är.</translation>
    </message>
    <message>
        <source>切换左/右页</source>
        <translation>Växla vänster/höger sida</translation>
    </message>
    <message>
        <source>插图保留灰阶</source>
        <translation>Behåll nyanser i illustrationer</translation>
    </message>
    <message>
        <source>去除压页手指</source>
        <translation>Ta bort fingrar</translation>
    </message>
    <message>
        <source>黑白细字建议选择 PNG 或 PDF，可无损保存。JPG 会压缩文字边缘。</source>
        <translation>För fin svartvit text, välj PNG eller PDF som sparar förlustfritt. JPG komprimerar textens kanter.</translation>
    </message>
    <message>
        <source>调整当前书页范围</source>
        <translation>Justera aktuell sidas område</translation>
    </message>
    <message>
        <source>拍下当前画面，拖动页边和书脊后处理</source>
        <translation>Tar den aktuella bilden; dra sidkanterna och bokryggen och bearbeta sedan</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Exportera</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Starta</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stoppa</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Skanna</translation>
    </message>
    <message>
        <source>处理中…</source>
        <translation>Bearbetar…</translation>
    </message>
</context>
<context>
    <name>BookViewModel</name>
    <message>
        <source>当前取页：未检测到所选书页</source>
        <translation>Aktuell sida: den valda sidan hittades inte</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Höger sida</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Vänster sida</translation>
    </message>
    <message>
        <source>（手动）</source>
        <translation> (manuellt)</translation>
    </message>
    <message>
        <source>（已保持）</source>
        <translation> (behållen)</translation>
    </message>
    <message>
        <source>（自动）</source>
        <translation> (automatiskt)</translation>
    </message>
    <message>
        <source>当前取页：%1%2</source>
        <translation>Aktuell sida: %1%2</translation>
    </message>
    <message>
        <source>当前取页：唯一书页</source>
        <translation>Aktuell sida: den enda sidan</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>Kameran är inte initierad</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Det går inte att hämta en bild</translation>
    </message>
    <message>
        <source>书页处理已停止：%1</source>
        <translation>Sidbearbetningen stoppades: %1</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Sidbearbetningen avbröts; originalet har behållits.</translation>
    </message>
    <message>
        <source>处理或保存图片时发生异常。</source>
        <translation>Ett fel inträffade när bilden bearbetades eller sparades.</translation>
    </message>
    <message>
        <source>无法保存原图，请检查保存目录或磁盘空间。</source>
        <translation>Originalet kan inte sparas; kontrollera sparmappen eller det lediga diskutrymmet.</translation>
    </message>
    <message>
        <source>书页处理失败，未生成扫描结果。%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Sidbearbetningen misslyckades; ingen skanning skapades. %1
Originalet finns i: %2; klicka på ”Justera aktuell sidas område” för att bearbeta det för hand.</translation>
    </message>
    <message>
        <source>检测到空白页，已跳过</source>
        <translation>Tom sida identifierad och överhoppad</translation>
    </message>
    <message>
        <source>书页处理未完成：%1
原图路径：%2</source>
        <translation>Sidbearbetningen slutfördes inte: %1
Original: %2</translation>
    </message>
    <message>
        <source>未检测到所选书页，已保留原图。请将所选侧书页移入画面，或重新选择自动取主页。</source>
        <translation>Den valda sidan hittades inte; originalet har behållits. Få med den sidan i bilden eller välj Automatiskt igen.</translation>
    </message>
    <message>
        <source>双页合并所需内存不足，已保留原图。请关闭其他程序后重试。</source>
        <translation>För lite minne för att sammanfoga uppslaget; originalet har behållits. Stäng andra program och försök igen.</translation>
    </message>
    <message>
        <source>当前版本未启用书页范围修正功能</source>
        <translation>Korrigering av sidans område är inte tillgänglig i den här versionen</translation>
    </message>
    <message>
        <source>正在识别书页范围…</source>
        <translation>Identifierar sidans område…</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Det gick inte att spara: %1</translation>
    </message>
    <message>
        <source>未检测到所选书页，请调整位置或重新选择自动取主页。</source>
        <translation>Den valda sidan hittades inte; justera läget eller välj Automatiskt igen.</translation>
    </message>
    <message>
        <source>无法打开书籍照片：%1</source>
        <translation>Det går inte att öppna bokfotot: %1</translation>
    </message>
    <message>
        <source>已载入保存的页边和处理参数，可调整后重新生成。</source>
        <translation>De sparade sidkanterna och inställningarna har lästs in; justera dem och bearbeta igen.</translation>
    </message>
    <message>
        <source>已取消，原图未修改</source>
        <translation>Avbrutet; originalet är oförändrat</translation>
    </message>
    <message>
        <source>请检查页边与书脊附近的内容。</source>
        <translation>Kontrollera sidmarginalerna och innehållet nära ryggen.</translation>
    </message>
    <message>
        <source>本页需要复核：%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Den här sidan behöver granskas: %1
Originalet är sparat i: %2; klicka på ”Justera aktuellt sidområde” för att rätta den för hand.</translation>
    </message>
</context>
<context>
    <name>CacheItemWidget</name>
    <message>
        <source>左旋</source>
        <translation>Rotera vänster</translation>
    </message>
    <message>
        <source>右旋</source>
        <translation>Rotera höger</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Flytta upp</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Flytta ned</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Ta bort</translation>
    </message>
</context>
<context>
    <name>CacheListWidget</name>
    <message>
        <source>删除</source>
        <translation>Ta bort</translation>
    </message>
    <message>
        <source>确定删除此缓存图片？</source>
        <translation>Ta bort den här cachade bilden?</translation>
    </message>
</context>
<context>
    <name>CameraPropertiesDialog</name>
    <message>
        <source>亮度</source>
        <translation>Ljusstyrka</translation>
    </message>
    <message>
        <source>对比度</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>饱和度</source>
        <translation>Mättnad</translation>
    </message>
    <message>
        <source>锐度</source>
        <translation>Skärpa</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>Förstärkning</translation>
    </message>
    <message>
        <source>伽马</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>色调</source>
        <translation>Nyans</translation>
    </message>
    <message>
        <source>白平衡模式</source>
        <translation>Vitbalansläge</translation>
    </message>
    <message>
        <source>自动白平衡</source>
        <translation>Automatisk vitbalans</translation>
    </message>
    <message>
        <source>手动白平衡</source>
        <translation>Manuell vitbalans</translation>
    </message>
    <message>
        <source>色温</source>
        <translation>Färgtemperatur</translation>
    </message>
    <message>
        <source>LED 亮度</source>
        <translation>LED-ljusstyrka</translation>
    </message>
    <message>
        <source>曝光模式</source>
        <translation>Exponeringsläge</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automatiskt</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manuellt</translation>
    </message>
    <message>
        <source>曝光时间</source>
        <translation>Exponeringstid</translation>
    </message>
    <message>
        <source>对焦模式</source>
        <translation>Fokusläge</translation>
    </message>
    <message>
        <source>自动对焦 (AF)</source>
        <translation>Autofokus (AF)</translation>
    </message>
    <message>
        <source>手动对焦 (MF)</source>
        <translation>Manuell fokus (MF)</translation>
    </message>
    <message>
        <source>对焦距离</source>
        <translation>Fokusavstånd</translation>
    </message>
    <message>
        <source>背光补偿</source>
        <translation>Motljuskompensation</translation>
    </message>
    <message>
        <source>电源频率</source>
        <translation>Nätfrekvens</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Av</translation>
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
        <translation>Bländare</translation>
    </message>
    <message>
        <source>水平转动</source>
        <translation>Panorering</translation>
    </message>
    <message>
        <source>俯仰</source>
        <translation>Lutning</translation>
    </message>
    <message>
        <source>翻滚</source>
        <translation>Rullning</translation>
    </message>
    <message>
        <source>色彩</source>
        <translation>Färg</translation>
    </message>
    <message>
        <source>高级</source>
        <translation>Avancerat</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Enhet</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Egenskaper</translation>
    </message>
    <message>
        <source>相机属性</source>
        <translation>Kameraegenskaper</translation>
    </message>
    <message>
        <source>设备已断开，无法继续调节属性</source>
        <translation>Enheten har kopplats från; dess egenskaper kan inte längre justeras</translation>
    </message>
    <message>
        <source>此设备不支持对焦距离调节</source>
        <translation>Den här enheten stöder inte justering av fokusavstånd</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Återställ standard</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Av</translation>
    </message>
    <message>
        <source>开</source>
        <translation>På</translation>
    </message>
    <message>
        <source>电量</source>
        <translation>Batteri</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>Jag förstår</translation>
    </message>
    <message>
        <source>恢复默认失败，请重试</source>
        <translation>Det gick inte att återställa standardvärdena, försök igen</translation>
    </message>
    <message>
        <source>部分设备属性读取失败</source>
        <translation>Vissa enhetsegenskaper kunde inte läsas</translation>
    </message>
    <message>
        <source>无法读取设备属性</source>
        <translation>Det går inte att läsa enhetens egenskaper</translation>
    </message>
</context>
<context>
    <name>CameraService</name>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>Åtkomst till kameran är inte tillåten. Tillåt den i inställningarna under ”Systembehörigheter”</translation>
    </message>
</context>
<context>
    <name>CaptureProcessor</name>
    <message>
        <source>输入图像为空</source>
        <translation>Indatabilden är tom</translation>
    </message>
    <message>
        <source>开始处理...</source>
        <translation>Startar bearbetning...</translation>
    </message>
    <message>
        <source>裁剪处理...</source>
        <translation>Beskär...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>Beskärningskanterna kan inte korrigeras säkert. Justera beskärningsområdet och försök igen.</translation>
    </message>
    <message>
        <source>应用效果...</source>
        <translation>Tillämpar effekten...</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>Bildeffekten misslyckades. Kontrollera modellfilerna och försök igen.</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Klart</translation>
    </message>
    <message>
        <source>文字太淡，无法清晰转为黑白，本页已改为灰度。</source>
        <translation>Texten är för blek för svartvitt; sidan behölls i gråskala.</translation>
    </message>
    <message>
        <source>未找到页面边缘，已保存整个画面。</source>
        <translation>Ingen sidkant hittades; hela bilden sparades.</translation>
    </message>
    <message>
        <source>找到的轮廓不像一页纸，已保存整个画面。</source>
        <translation>Konturen som hittades ser inte ut som en sida; hela bilden sparades.</translation>
    </message>
</context>
<context>
    <name>CheckableComboBox</name>
    <message>
        <source>搜索...</source>
        <translation>Sök...</translation>
    </message>
    <message>
        <source>请选择语言</source>
        <translation>Välj språk</translation>
    </message>
    <message>
        <source>已选 %1 种语言</source>
        <translation>%1 språk valda</translation>
    </message>
</context>
<context>
    <name>DiagnosticsPanel</name>
    <message>
        <source>摄像头</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>输入监控</source>
        <translation>Indataövervakning</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Mikrofon</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>Begär behörighet…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Tillåten</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Inte begärd ännu</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Inte tillåten</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Begränsad av systemet eller organisationen</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Hanteras av systemet</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Obestämt</translation>
    </message>
    <message>
        <source>受支持</source>
        <translation>Stöds</translation>
    </message>
    <message>
        <source>已检测，无法读取 VID/PID</source>
        <translation>Identifierad, VID/PID oläslig</translation>
    </message>
    <message>
        <source>其他视频设备</source>
        <translation>Annan videoenhet</translation>
    </message>
    <message>
        <source>USB（已确认）</source>
        <translation>USB (bekräftad)</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Annat</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Okänd</translation>
    </message>
    <message>
        <source>应用：%1</source>
        <translation>Program: %1</translation>
    </message>
    <message>
        <source>操作系统：%1</source>
        <translation>Operativsystem: %1</translation>
    </message>
    <message>
        <source>内核：%1</source>
        <translation>Kärna: %1</translation>
    </message>
    <message>
        <source>架构：%1</source>
        <translation>Arkitektur: %1</translation>
    </message>
    <message>
        <source>FOLICA：%1</source>
        <translation>FOLICA: %1</translation>
    </message>
    <message>
        <source>%1权限：%2</source>
        <translation>Behörighet för %1: %2</translation>
    </message>
    <message>
        <source>未检测到连接设备</source>
        <translation>Ingen ansluten enhet hittades</translation>
    </message>
    <message>
        <source>显示 %1 个，共 %2 个</source>
        <translation>Visar %1 av %2</translation>
    </message>
    <message>
        <source>共 %1 个</source>
        <translation>%1 totalt</translation>
    </message>
    <message>
        <source>设备枚举尚未完成</source>
        <translation>Enhetsuppräkningen är inte klar</translation>
    </message>
    <message>
        <source>诊断接口不可用</source>
        <translation>Diagnostikgränssnittet är inte tillgängligt</translation>
    </message>
    <message>
        <source>设备诊断不可用，错误码：%1</source>
        <translation>Enhetsdiagnostik är inte tillgänglig, felkod: %1</translation>
    </message>
    <message>
        <source>未命名设备</source>
        <translation>Namnlös enhet</translation>
    </message>
    <message>
        <source>不可用</source>
        <translation>Inte tillgänglig</translation>
    </message>
    <message>
        <source>设备 ID 已截断</source>
        <translation>Enhets-ID avkortat</translation>
    </message>
    <message>
        <source>SDK 支持（不代表一定可打开）</source>
        <translation>Stöds av SDK:n (öppning garanteras inte)</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Enhetsdiagnostik</translation>
    </message>
    <message>
        <source>用于检查当前系统环境和已连接的视频设备。设备接入或移除后会自动更新。</source>
        <translation>Kontrollerar systemmiljön och de anslutna videoenheterna. Uppdateras när enheter ansluts eller tas bort.</translation>
    </message>
    <message>
        <source>系统摘要</source>
        <translation>Systemöversikt</translation>
    </message>
    <message>
        <source>本机连接设备</source>
        <translation>Enheter anslutna till den här datorn</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Enhet</translation>
    </message>
    <message>
        <source>识别结果</source>
        <translation>Resultat</translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation>Anslutning</translation>
    </message>
    <message>
        <source>复制设备信息</source>
        <translation>Kopiera enhetsinformation</translation>
    </message>
    <message>
        <source>导出诊断包</source>
        <translation>Exportera diagnostikpaket</translation>
    </message>
    <message>
        <source>设备信息已复制</source>
        <translation>Enhetsinformationen har kopierats</translation>
    </message>
    <message>
        <source>ZIP 文件 (*.zip)</source>
        <translation>ZIP-filer (*.zip)</translation>
    </message>
    <message>
        <source>正在导出诊断包…</source>
        <translation>Exporterar diagnostikpaketet…</translation>
    </message>
    <message>
        <source>已导出至：
%1</source>
        <translation>Exporterat till:
%1</translation>
    </message>
</context>
<context>
    <name>DiagnosticsService</name>
    <message>
        <source>无法创建诊断临时目录</source>
        <translation>Det går inte att skapa den tillfälliga diagnostikmappen</translation>
    </message>
    <message>
        <source>无法写入诊断摘要</source>
        <translation>Det går inte att skriva diagnostiköversikten</translation>
    </message>
    <message>
        <source>无法复制诊断日志</source>
        <translation>Det går inte att kopiera diagnostikloggarna</translation>
    </message>
    <message>
        <source>无法复制崩溃文件</source>
        <translation>Det går inte att kopiera kraschfilerna</translation>
    </message>
    <message>
        <source>无法生成诊断压缩包</source>
        <translation>Det går inte att skapa diagnostikarkivet</translation>
    </message>
    <message>
        <source>无法写入目标文件</source>
        <translation>Det går inte att skriva målfilen</translation>
    </message>
    <message>
        <source>无法保存诊断压缩包</source>
        <translation>Det går inte att spara diagnostikarkivet</translation>
    </message>
</context>
<context>
    <name>DocumentModule</name>
    <message>
        <source>文档</source>
        <translation>Dokument</translation>
    </message>
    <message>
        <source>扫描文档，支持自动裁剪、多页扫描、证件扫描</source>
        <translation>Dokumentskanning: automatisk beskärning, flera sidor och id-handlingar</translation>
    </message>
</context>
<context>
    <name>DocumentSettingsPanel</name>
    <message>
        <source>导出</source>
        <translation>Exportera</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Ange ett prefix</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Skanna</translation>
    </message>
</context>
<context>
    <name>FocusPopup</name>
    <message>
        <source>自动对焦</source>
        <translation>Autofokus</translation>
    </message>
    <message>
        <source>手动对焦</source>
        <translation>Manuell fokus</translation>
    </message>
    <message>
        <source>近</source>
        <translation>Nära</translation>
    </message>
    <message>
        <source>远</source>
        <translation>Långt</translation>
    </message>
</context>
<context>
    <name>GuideDialog</name>
    <message>
        <source>下一个</source>
        <translation>Nästa</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Hoppa över</translation>
    </message>
</context>
<context>
    <name>ImageProcessingService</name>
    <message>
        <source>正在旋转图像...</source>
        <translation>Roterar bilden...</translation>
    </message>
    <message>
        <source>图像转换失败</source>
        <translation>Bildkonverteringen misslyckades</translation>
    </message>
    <message>
        <source>旋转完成</source>
        <translation>Rotationen är klar</translation>
    </message>
    <message>
        <source>正在缩放图像...</source>
        <translation>Skalar bilden...</translation>
    </message>
    <message>
        <source>缩放完成</source>
        <translation>Skalningen är klar</translation>
    </message>
    <message>
        <source>检测完成</source>
        <translation>Identifieringen är klar</translation>
    </message>
    <message>
        <source>正在检测文档边缘...</source>
        <translation>Identifierar dokumentets kanter...</translation>
    </message>
    <message>
        <source>正在检测多个区域...</source>
        <translation>Identifierar flera områden...</translation>
    </message>
    <message>
        <source>正在裁剪图像...</source>
        <translation>Beskär bilden...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>Beskärningskanterna kan inte korrigeras säkert. Justera beskärningsområdet och försök igen.</translation>
    </message>
    <message>
        <source>裁剪完成</source>
        <translation>Beskärningen är klar</translation>
    </message>
    <message>
        <source>正在转换灰度...</source>
        <translation>Konverterar till gråskala...</translation>
    </message>
    <message>
        <source>灰度转换完成</source>
        <translation>Konverteringen till gråskala är klar</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>Bildeffekten misslyckades. Kontrollera modellfilerna och försök igen.</translation>
    </message>
    <message>
        <source>正在添加水印...</source>
        <translation>Lägger till vattenstämpel...</translation>
    </message>
    <message>
        <source>水印添加完成</source>
        <translation>Vattenstämpeln har lagts till</translation>
    </message>
    <message>
        <source>输入图像为空</source>
        <translation>Indatabilden är tom</translation>
    </message>
    <message>
        <source>正在旋转...</source>
        <translation>Roterar...</translation>
    </message>
    <message>
        <source>正在裁剪...</source>
        <translation>Beskär...</translation>
    </message>
    <message>
        <source>正在自动裁剪...</source>
        <translation>Beskär automatiskt...</translation>
    </message>
    <message>
        <source>正在应用效果...</source>
        <translation>Tillämpar effekten...</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Klart</translation>
    </message>
    <message>
        <source>无效的图像或路径</source>
        <translation>Ogiltig bild eller sökväg</translation>
    </message>
    <message>
        <source>正在保存图像...</source>
        <translation>Sparar bilden...</translation>
    </message>
    <message>
        <source>保存失败，错误码: %1</source>
        <translation>Det gick inte att spara, felkod: %1</translation>
    </message>
    <message>
        <source>保存完成</source>
        <translation>Sparad</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择保存路径</source>
        <translation>Välj sparmapp</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Det går inte att skapa mappen: %1</translation>
    </message>
    <message>
        <source>没有可以打开此文件的程序：%1</source>
        <translation>Inget program kan öppna den här filen: %1</translation>
    </message>
    <message>
        <source>没有可以打开文件夹的程序：%1</source>
        <translation>Inget program kan öppna mappen: %1</translation>
    </message>
    <message>
        <source>正在导出：等待导出完成，还是取消导出并退出？</source>
        <translation>En export pågår: vänta tills den är klar, eller avbryta den och avsluta?</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>Vänta</translation>
    </message>
    <message>
        <source>取消并退出</source>
        <translation>Avbryt och avsluta</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Hjälp</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Språk</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Inställningar</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Sök efter uppdateringar</translation>
    </message>
    <message>
        <source>偏好设置</source>
        <translation>Preferenser</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>Tema</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Ljust</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>Mörkt</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Exportera</translation>
    </message>
    <message>
        <source>日志与诊断</source>
        <translation>Loggar och diagnostik</translation>
    </message>
    <message>
        <source>在线帮助</source>
        <translation>Onlinehjälp</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Foto</translation>
    </message>
    <message>
        <source>文档</source>
        <translation>Dokument</translation>
    </message>
    <message>
        <source>条码</source>
        <translation>Streckkod</translation>
    </message>
    <message>
        <source>展台</source>
        <translation>Whiteboard</translation>
    </message>
    <message>
        <source>书籍</source>
        <translation>Bok</translation>
    </message>
    <message>
        <source>设备选择</source>
        <translation>Enhet</translation>
    </message>
    <message>
        <source>WiFi 设备</source>
        <translation>Wi-Fi-enheter</translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>Upplösning</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Välj</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Bläddra</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Bokskanning</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Okänd</translation>
    </message>
    <message>
        <source>%1模块设置
(开发中...)</source>
        <translation>Inställningar för modulen %1
(under utveckling...)</translation>
    </message>
    <message>
        <source>删除选中</source>
        <translation>Ta bort markerade</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Markera alla</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Ta bort</translation>
    </message>
    <message>
        <source>确定删除选中的缓存图片？</source>
        <translation>Ta bort de markerade cachade bilderna?</translation>
    </message>
    <message>
        <source>取消全选</source>
        <translation>Avmarkera alla</translation>
    </message>
    <message>
        <source>退出全屏</source>
        <translation>Avsluta helskärm</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Helskärm</translation>
    </message>
    <message>
        <source>水印</source>
        <translation>Vattenstämpel</translation>
    </message>
    <message>
        <source>对焦</source>
        <translation>Fokus</translation>
    </message>
    <message>
        <source>左旋转</source>
        <translation>Rotera vänster</translation>
    </message>
    <message>
        <source>右旋转</source>
        <translation>Rotera höger</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zooma ut</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zooma in</translation>
    </message>
    <message>
        <source>1:1 显示</source>
        <translation>Verklig storlek</translation>
    </message>
    <message>
        <source>冻结</source>
        <translation>Frys</translation>
    </message>
    <message>
        <source>画笔大小</source>
        <translation>Penselstorlek</translation>
    </message>
    <message>
        <source>颜色选择</source>
        <translation>Färg</translation>
    </message>
    <message>
        <source>选择颜色</source>
        <translation>Välj färg</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Flytta</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Rektangel</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Linje</translation>
    </message>
    <message>
        <source>箭头</source>
        <translation>Pil</translation>
    </message>
    <message>
        <source>铅笔</source>
        <translation>Penna</translation>
    </message>
    <message>
        <source>文本输入</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>橡皮擦</source>
        <translation>Suddgummi</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Rensa</translation>
    </message>
    <message>
        <source>正在检测设备...
若长时间没有反应，请更换USB接口或重启设备</source>
        <translation>Söker efter enheter...
Om inget händer på länge, prova en annan USB-port eller starta om enheten</translation>
    </message>
    <message>
        <source>未检测到设备
请连接高拍仪或检查USB连接</source>
        <translation>Ingen enhet hittades
Anslut en dokumentkamera eller kontrollera USB-anslutningen</translation>
    </message>
    <message>
        <source>设备已断开连接
请重新连接设备</source>
        <translation>Enheten har kopplats från
Anslut den igen</translation>
    </message>
    <message>
        <source>WiFi 设备已连接：%1</source>
        <translation>Wi-Fi-enhet ansluten: %1</translation>
    </message>
    <message>
        <source>设备已连接：%1</source>
        <translation>Enhet ansluten: %1</translation>
    </message>
    <message>
        <source>WiFi 设备已断开：%1</source>
        <translation>Wi-Fi-enhet frånkopplad: %1</translation>
    </message>
    <message>
        <source>设备已断开：%1</source>
        <translation>Enhet frånkopplad: %1</translation>
    </message>
    <message>
        <source>新手引导</source>
        <translation>Introduktion</translation>
    </message>
    <message>
        <source>拍摄文件保存成图片JPG、PNG或BMP格式</source>
        <translation>Ta foton och spara dem som JPG-, PNG- eller BMP-bilder</translation>
    </message>
    <message>
        <source>扫描拍摄文档，保存成图片或文档PDF格式</source>
        <translation>Skanna dokument och spara dem som bilder eller PDF-dokument</translation>
    </message>
    <message>
        <source>条码识别，按设定选项保存成图片或导出条码内容</source>
        <translation>Känn igen streckkoder; spara bilder eller exportera kodernas innehåll enligt inställningarna</translation>
    </message>
    <message>
        <source>实时查看预览，白板标注绘图，保存标注图片</source>
        <translation>Visa livebilden, rita anteckningar som på en whiteboard och spara den kommenterade bilden</translation>
    </message>
    <message>
        <source>扫描书籍，按照设定选项保存成图片或文档</source>
        <translation>Skanna böcker och spara dem som bilder eller dokument enligt inställningarna</translation>
    </message>
    <message>
        <source>新手引导，打开新手引导提示</source>
        <translation>Introduktion: visa den här rundturen i fönstret</translation>
    </message>
    <message>
        <source>切换软件语言</source>
        <translation>Byt programmets språk</translation>
    </message>
    <message>
        <source>配置软件，导出软件配置和日志</source>
        <translation>Konfigurera programmet, exportera dess inställningar och loggar</translation>
    </message>
    <message>
        <source>选择主设备，切换设备分辨率，设置设备画面效果</source>
        <translation>Välj kamera, upplösning och bildinställningar</translation>
    </message>
    <message>
        <source>选择对预览图像进行旋转、放大、缩小等工具</source>
        <translation>Rotera, zooma in eller zooma ut förhandsvisningen med mera</translation>
    </message>
    <message>
        <source>选择拍照模式、剪切模式、输出格式等操作</source>
        <translation>Välj fotoläge, beskärning, utdataformat med mera</translation>
    </message>
    <message>
        <source>更新失败: %1</source>
        <translation>Uppdateringen misslyckades: %1</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Förbereder uppdateringen...</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>Du har den senaste versionen</translation>
    </message>
    <message>
        <source>摄像头权限</source>
        <translation>Kamerabehörighet</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Behörighetsåtgärden kunde inte utföras. Försök igen senare</translation>
    </message>
    <message>
        <source>正在等待摄像头授权…</source>
        <translation>Väntar på kamerabehörighet…</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Kameran är begränsad av systemet eller din organisation</translation>
    </message>
    <message>
        <source>需要摄像头权限才能预览和拍照</source>
        <translation>Kamerabehörighet krävs för förhandsvisning och fotografering</translation>
    </message>
    <message>
        <source>允许摄像头访问</source>
        <translation>Tillåt kameraåtkomst</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Öppna systeminställningarna</translation>
    </message>
    <message>
        <source>适应屏幕</source>
        <translation>Anpassa till skärmen</translation>
    </message>
    <message>
        <source>删除选中项</source>
        <translation>Ta bort markerade</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Öppna</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Kopiera</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Byt namn</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Meddelande</translation>
    </message>
    <message>
        <source>图像数据无效</source>
        <translation>Bilddata är ogiltiga</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Fel</translation>
    </message>
    <message>
        <source>无法创建临时文件</source>
        <translation>Det går inte att skapa en tillfällig fil</translation>
    </message>
    <message>
        <source>文件不存在，无法重命名</source>
        <translation>Filen finns inte och kan inte byta namn</translation>
    </message>
    <message>
        <source>重命名失败</source>
        <translation>Namnbytet misslyckades</translation>
    </message>
    <message>
        <source>同名文件已存在</source>
        <translation>Det finns redan en fil med det namnet</translation>
    </message>
    <message>
        <source>确认删除</source>
        <translation>Bekräfta borttagning</translation>
    </message>
    <message>
        <source>确定要删除此图像吗？</source>
        <translation>Ta bort den här bilden?</translation>
    </message>
    <message>
        <source>确定要删除选中的图像吗？</source>
        <translation>Ta bort den markerade bilden?</translation>
    </message>
    <message>
        <source>确定要删除选中的 %1 个图像吗？</source>
        <translation>Ta bort de %1 markerade bilderna?</translation>
    </message>
    <message>
        <source>无法打开浏览器，请手动访问帮助页面：%1</source>
        <translation>Ingen webbläsare kunde öppnas. Besök hjälpsidan själv: %1</translation>
    </message>
    <message>
        <source>重命名失败：文件名过长，请缩短后重试</source>
        <translation>Namnbytet misslyckades: namnet är för långt för filsystemet; korta det och försök igen</translation>
    </message>
    <message>
        <source>无法使用此文件夹保存：%1</source>
        <translation>Den här mappen kan inte användas för att spara: %1</translation>
    </message>
</context>
<context>
    <name>ModuleSettings</name>
    <message>
        <source>单码扫描</source>
        <translation>En kod</translation>
    </message>
    <message>
        <source>多码扫描</source>
        <translation>Flera koder</translation>
    </message>
    <message>
        <source>网址访问</source>
        <translation>Öppna webbadress</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (bild)</translation>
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
        <translation>Löpnummer</translation>
    </message>
    <message>
        <source>日期时间</source>
        <translation>Datum och tid</translation>
    </message>
    <message>
        <source>无后缀</source>
        <translation>Inget suffix</translation>
    </message>
    <message>
        <source>条码内容</source>
        <translation>Streckkodens innehåll</translation>
    </message>
    <message>
        <source>拍照模式</source>
        <translation>Fotoläge</translation>
    </message>
    <message>
        <source>拍照间隔</source>
        <translation>Fotointervall</translation>
    </message>
    <message>
        <source>扫码模式</source>
        <translation>Läsläge</translation>
    </message>
    <message>
        <source>裁剪选择</source>
        <translation>Beskärning</translation>
    </message>
    <message>
        <source>输出效果</source>
        <translation>Utdataeffekt</translation>
    </message>
    <message>
        <source>输出格式</source>
        <translation>Utdataformat</translation>
    </message>
    <message>
        <source>命名方式</source>
        <translation>Namngivning</translation>
    </message>
    <message>
        <source>命名前缀</source>
        <translation>Namnprefix</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Skanna</translation>
    </message>
    <message>
        <source>扫描单页</source>
        <translation>En sida</translation>
    </message>
    <message>
        <source>扫描多页</source>
        <translation>Flera sidor</translation>
    </message>
    <message>
        <source>扫描证件</source>
        <translation>Id-handling</translation>
    </message>
    <message>
        <source>正反面(左右横拼)</source>
        <translation>Fram- och baksida (sida vid sida)</translation>
    </message>
    <message>
        <source>正反面(上下竖拼)</source>
        <translation>Fram- och baksida (ovanför varandra)</translation>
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
        <translation>Skanningsläge</translation>
    </message>
    <message>
        <source>识别语言</source>
        <translation>Igenkänningsspråk</translation>
    </message>
    <message>
        <source>手动拍照</source>
        <translation>Manuellt</translation>
    </message>
    <message>
        <source>自动拍照</source>
        <translation>Automatiskt</translation>
    </message>
    <message>
        <source>定时拍照</source>
        <translation>Tidsinställt</translation>
    </message>
    <message>
        <source>不裁剪</source>
        <translation>Ingen beskärning</translation>
    </message>
    <message>
        <source>自动裁剪</source>
        <translation>Automatisk beskärning</translation>
    </message>
    <message>
        <source>自动裁剪(多图)</source>
        <translation>Automatisk beskärning (flera)</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Anpassad</translation>
    </message>
    <message>
        <source>自定义(矩形)</source>
        <translation>Anpassad (rektangel)</translation>
    </message>
    <message>
        <source>原图</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>灰度</source>
        <translation>Gråskala</translation>
    </message>
    <message>
        <source>黑白</source>
        <translation>Svartvitt</translation>
    </message>
    <message>
        <source>黑白（保留印章）</source>
        <translation>Svartvitt (behåll stämplar)</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Ange ett prefix</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Starta</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stoppa</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Foto</translation>
    </message>
    <message>
        <source>单页</source>
        <translation>En sida</translation>
    </message>
    <message>
        <source>双页左翻</source>
        <translation>Uppslag, vänster till höger</translation>
    </message>
    <message>
        <source>双页右翻</source>
        <translation>Uppslag, höger till vänster</translation>
    </message>
    <message>
        <source>双页合并</source>
        <translation>Sammanfogat uppslag</translation>
    </message>
    <message>
        <source>自动取主页</source>
        <translation>Automatiskt</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Vänster sida</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Höger sida</translation>
    </message>
    <message>
        <source>精细</source>
        <translation>Fin</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>分页模式</source>
        <translation>Sidläge</translation>
    </message>
    <message>
        <source>单页取页</source>
        <translation>Sida att ta</translation>
    </message>
    <message>
        <source>黑白质量</source>
        <translation>Svartvit kvalitet</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>Stoppa inspelningen</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>Starta inspelningen</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>Kameran är inte initierad</translation>
    </message>
    <message>
        <source>命名前缀过长：文件名将超出文件系统允许的长度</source>
        <translation>Namnprefixet är för långt: filnamnen skulle bli längre än filsystemet tillåter</translation>
    </message>
    <message>
        <source>英语</source>
        <translation>Engelska</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>Kinesiska (förenklad)</translation>
    </message>
    <message>
        <source>繁体中文</source>
        <translation>Kinesiska (traditionell)</translation>
    </message>
    <message>
        <source>日语</source>
        <translation>Japanska</translation>
    </message>
    <message>
        <source>韩语</source>
        <translation>Koreanska</translation>
    </message>
    <message>
        <source>德语</source>
        <translation>Tyska</translation>
    </message>
    <message>
        <source>法语</source>
        <translation>Franska</translation>
    </message>
    <message>
        <source>西班牙语</source>
        <translation>Spanska</translation>
    </message>
    <message>
        <source>意大利语</source>
        <translation>Italienska</translation>
    </message>
    <message>
        <source>葡萄牙语</source>
        <translation>Portugisiska</translation>
    </message>
    <message>
        <source>荷兰语</source>
        <translation>Nederländska</translation>
    </message>
    <message>
        <source>波兰语</source>
        <translation>Polska</translation>
    </message>
    <message>
        <source>瑞典语</source>
        <translation>Svenska</translation>
    </message>
    <message>
        <source>捷克语</source>
        <translation>Tjeckiska</translation>
    </message>
    <message>
        <source>罗马尼亚语</source>
        <translation>Rumänska</translation>
    </message>
    <message>
        <source>土耳其语</source>
        <translation>Turkiska</translation>
    </message>
    <message>
        <source>俄语</source>
        <translation>Ryska</translation>
    </message>
</context>
<context>
    <name>NoticeBar</name>
    <message>
        <source>关闭</source>
        <translation>Av</translation>
    </message>
</context>
<context>
    <name>OcrProgressPanel</name>
    <message>
        <source>取消</source>
        <translation>Avbryt</translation>
    </message>
    <message>
        <source>正在取消文字识别…</source>
        <translation>Avbryter textigenkänningen…</translation>
    </message>
    <message>
        <source>正在识别文字：第 %1 页，共 %2 页</source>
        <translation>Känner igen text: sida %1 av %2</translation>
    </message>
</context>
<context>
    <name>OutputService</name>
    <message>
        <source>此页未丢失，已保存到文件夹：%1</source>
        <translation>Sidan har inte gått förlorad: den sparades i mappen %1</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Det går inte att skapa mappen: %1</translation>
    </message>
    <message>
        <source>图像为空，无法保存</source>
        <translation>Bilden är tom och kan inte sparas</translation>
    </message>
    <message>
        <source>保存路径为空</source>
        <translation>Sparmappen är tom</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Det gick inte att spara: %1</translation>
    </message>
    <message>
        <source>没有要保存的图像</source>
        <translation>Det finns ingen bild att spara</translation>
    </message>
    <message>
        <source>没有要导出的图像</source>
        <translation>Det finns ingen bild att exportera</translation>
    </message>
    <message>
        <source>无法创建 PDF: %1</source>
        <translation>Det går inte att skapa PDF-filen: %1</translation>
    </message>
    <message>
        <source>Excel 导出失败: %1</source>
        <translation>Excel-exporten misslyckades: %1</translation>
    </message>
    <message>
        <source>请先选择 OCR 识别语言</source>
        <translation>Välj först ett OCR-språk</translation>
    </message>
    <message>
        <source>未识别到有效文字</source>
        <translation>Ingen text kändes igen</translation>
    </message>
    <message>
        <source>输出文件为空</source>
        <translation>Utdatafilen är tom</translation>
    </message>
    <message>
        <source>识别结果与所选 OCR 语言不一致</source>
        <translation>Den igenkända texten stämmer inte med valt OCR-språk</translation>
    </message>
    <message>
        <source>生成的 Word/Excel 文件无效</source>
        <translation>Den skrivna Word-/Excel-filen är ogiltig</translation>
    </message>
    <message>
        <source>无法读取输出文件</source>
        <translation>Det går inte att läsa utdatafilen</translation>
    </message>
    <message>
        <source>导出结果未通过校验</source>
        <translation>Det exporterade resultatet klarade inte kontrollen</translation>
    </message>
    <message>
        <source>OCR 导出失败，请检查保存目录权限、磁盘空间及 OCR 是否可用</source>
        <translation>OCR-exporten misslyckades. Kontrollera sparmappens behörigheter, ledigt diskutrymme och om OCR är tillgänglig</translation>
    </message>
    <message>
        <source>OCR 失败：%1，未保存文件</source>
        <translation>OCR misslyckades: %1; ingen fil sparades</translation>
    </message>
    <message>
        <source>OCR Word 失败：%1，未保存文件</source>
        <translation>OCR till Word misslyckades: %1; ingen fil sparades</translation>
    </message>
    <message>
        <source>文字识别已取消，未保存文件</source>
        <translation>Textigenkänningen avbröts; ingen fil sparades</translation>
    </message>
    <message>
        <source>OCR 导出失败：%1</source>
        <translation>OCR-exporten misslyckades: %1</translation>
    </message>
</context>
<context>
    <name>PhotoModule</name>
    <message>
        <source>拍照</source>
        <translation>Foto</translation>
    </message>
    <message>
        <source>快速拍照，支持倒计时和连续拍照</source>
        <translation>Snabba foton med nedräkning och serietagning</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Ange ett prefix</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsViewModel</name>
    <message>
        <source>选择保存路径</source>
        <translation>Välj sparmapp</translation>
    </message>
</context>
<context>
    <name>PhotoViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>Kameran är inte initierad</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Det går inte att hämta en bild</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Det gick inte att spara bilden</translation>
    </message>
    <message>
        <source>未生成有效图像</source>
        <translation>Ingen giltig bild skapades</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>图片区域需要位于照片内，四角不能交叉，最多 64 个区域。</source>
        <translation>Bildområden måste ligga inuti fotot, deras hörn får inte korsa varandra och det får finnas högst 64 områden.</translation>
    </message>
</context>
<context>
    <name>RecordingService</name>
    <message>
        <source>已在录制中</source>
        <translation>Inspelning pågår redan</translation>
    </message>
    <message>
        <source>无效的视频分辨率: %1x%2</source>
        <translation>Ogiltig videoupplösning: %1x%2</translation>
    </message>
    <message>
        <source>创建录制器失败</source>
        <translation>Det gick inte att skapa inspelaren</translation>
    </message>
    <message>
        <source>启动录制失败</source>
        <translation>Det gick inte att starta inspelningen</translation>
    </message>
</context>
<context>
    <name>ScanPedalInput</name>
    <message>
        <source>保存失败，请重试。</source>
        <translation>Det gick inte att spara, försök igen.</translation>
    </message>
    <message>
        <source>请只踩踏一个按键，不要同时按其他键。</source>
        <translation>Tryck bara på en tangent; tryck inte på andra tangenter samtidigt.</translation>
    </message>
    <message>
        <source>请前往设置→系统权限，允许脚踏板的输入监控权限后返回重试。</source>
        <translation>Gå till Inställningar → Systembehörigheter, tillåt indataövervakning för fotpedalen och försök igen.</translation>
    </message>
</context>
<context>
    <name>ScanPedalSettingsPage</name>
    <message>
        <source>踩下</source>
        <translation>Tryck ned</translation>
    </message>
    <message>
        <source>松开</source>
        <translation>Släpp</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Bekräfta</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Fotpedal</translation>
    </message>
    <message>
        <source>绑定设备后，踩踏即可扫描。</source>
        <translation>När en enhet är kopplad skannar ett tryck på pedalen.</translation>
    </message>
    <message>
        <source>设备绑定</source>
        <translation>Enhetskoppling</translation>
    </message>
    <message>
        <source>启用脚踏板</source>
        <translation>Aktivera fotpedalen</translation>
    </message>
    <message>
        <source>学习后，踩踏一次触发当前模块扫描。仅在主窗口位于前台且未处理图片时生效。</source>
        <translation>Efter inlärning skannar ett tryck i den aktuella modulen. Bara när huvudfönstret är i förgrunden och ingen bild bearbetas.</translation>
    </message>
    <message>
        <source>
读取输入设备需要所在用户属于 input 组（加入后需重新登录），使用普通用户权限监听，不独占设备。请只绑定专用键盘式 HID 脚踏板；程序前台时识别踏板并过滤对应按键，后台时释放监听，踏板可能像键盘一样输入按键。普通键盘不要作为脚踏板绑定。</source>
        <translation>
För att läsa indataenheter måste användaren tillhöra gruppen input (logga in igen efteråt). Avlyssningen sker med vanliga användarrättigheter och låser inte enheten. Koppla bara en särskild fotpedal av typen HID-tangentbord: när programmet är i förgrunden känns pedalen igen och dess tangent filtreras; i bakgrunden släpps avlyssningen och pedalen kan skriva tangenter som ett tangentbord. Koppla inte ett vanligt tangentbord som fotpedal.</translation>
    </message>
    <message>
        <source>前往系统权限</source>
        <translation>Öppna systembehörigheter</translation>
    </message>
    <message>
        <source>已绑定设备</source>
        <translation>Kopplad enhet</translation>
    </message>
    <message>
        <source>触发按键</source>
        <translation>Utlösartangent</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>此平台暂不支持脚踏板绑定</source>
        <translation>Koppling av fotpedal stöds inte på den här plattformen</translation>
    </message>
    <message>
        <source>输入监听不可用，请重启程序后重试</source>
        <translation>Indataavlyssning är inte tillgänglig; starta om programmet och försök igen</translation>
    </message>
    <message>
        <source>未绑定</source>
        <translation>Inte kopplad</translation>
    </message>
    <message>
        <source>未连接，请插入设备；更换接口后可能需要重新学习</source>
        <translation>Inte ansluten: anslut enheten; efter byte av port kan ny inlärning behövas</translation>
    </message>
    <message>
        <source>设备身份不唯一，请重新学习</source>
        <translation>Enhetens identitet är inte unik; lär in igen</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Ansluten</translation>
    </message>
    <message>
        <source>已停用</source>
        <translation>Inaktiverad</translation>
    </message>
    <message>
        <source>请允许输入监控，然后返回重试</source>
        <translation>Tillåt indataövervakning och försök sedan igen</translation>
    </message>
    <message>
        <source>请先松开脚踏板，再踩踏扫描</source>
        <translation>Släpp först pedalen och tryck sedan ned den för att skanna</translation>
    </message>
    <message>
        <source>重新学习</source>
        <translation>Lär in igen</translation>
    </message>
    <message>
        <source>开始学习</source>
        <translation>Starta inlärning</translation>
    </message>
    <message>
        <source>解除绑定</source>
        <translation>Ta bort koppling</translation>
    </message>
    <message>
        <source>学习脚踏板</source>
        <translation>Lär in fotpedalen</translation>
    </message>
    <message>
        <source>请踩下并松开脚踏板一次。学习期间不会扫描。</source>
        <translation>Tryck ned och släpp fotpedalen en gång. Inget skannas under inlärningen.</translation>
    </message>
    <message>
        <source>踩下、松开、确认</source>
        <translation>Tryck ned, släpp, bekräfta</translation>
    </message>
    <message>
        <source>等待踩踏</source>
        <translation>Väntar på ett tryck</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Avbryt</translation>
    </message>
    <message>
        <source>使用此绑定</source>
        <translation>Använd den här kopplingen</translation>
    </message>
    <message>
        <source>已识别</source>
        <translation>Igenkänd</translation>
    </message>
    <message>
        <source>设备：%1
按键：%2
请确认这是你的脚踏板。</source>
        <translation>Enhet: %1
Tangent: %2
Bekräfta att detta är din fotpedal.</translation>
    </message>
    <message>
        <source>设备已断开，请重新踩踏。</source>
        <translation>Enheten har kopplats från; tryck igen.</translation>
    </message>
    <message>
        <source>学习超时，原绑定未更改，请重试。</source>
        <translation>Tidsgränsen för inlärningen nåddes; kopplingen är oförändrad. Försök igen.</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>标准压缩</source>
        <translation>Standardkomprimering</translation>
    </message>
    <message>
        <source>低压缩率</source>
        <translation>Låg komprimering</translation>
    </message>
    <message>
        <source>高压缩率</source>
        <translation>Hög komprimering</translation>
    </message>
    <message>
        <source>保存未经裁剪、展平的拍摄原图，便于重新调整，会占用额外磁盘空间。此设置对后续扫描生效。关闭后，成功保存结果的原图将在下次扫描或退出时清理；失败、取消或尚未完整导出时仍保留。清理后无法重新调整历史书页。</source>
        <translation>Sparar de obeskurna, oplattade originalbilderna så att de kan justeras igen; detta tar extra diskutrymme. Gäller senare skanningar. När det är av tas original för lyckat sparade resultat bort vid nästa skanning eller när programmet avslutas; misslyckade, avbrutna eller ofullständigt exporterade behålls. Borttagna original kan inte justeras igen.</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Inställningar</translation>
    </message>
    <message>
        <source>图像</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Fotpedal</translation>
    </message>
    <message>
        <source>系统权限</source>
        <translation>Systembehörigheter</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Enhetsdiagnostik</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>Om</translation>
    </message>
    <message>
        <source>图像压缩选项</source>
        <translation>Bildkomprimering</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Bokskanning</translation>
    </message>
    <message>
        <source>JPG(图像)</source>
        <translation>JPG (bild)</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (bild)</translation>
    </message>
    <message>
        <source>保留书扫原图</source>
        <translation>Behåll original från bokskanning</translation>
    </message>
    <message>
        <source>保留拍摄原图，便于重新处理，会占用额外磁盘空间。</source>
        <translation>Behåll originalbilderna för ny bearbetning; detta tar extra diskutrymme.</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Återställ standard</translation>
    </message>
</context>
<context>
    <name>SharedCameraViewModel</name>
    <message>
        <source>等待授权的设备已断开</source>
        <translation>Enheten som väntade på behörighet har kopplats från</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Kameran är begränsad av systemet eller din organisation</translation>
    </message>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>Åtkomst till kameran är inte tillåten. Tillåt den i inställningarna under ”Systembehörigheter”</translation>
    </message>
    <message>
        <source>摄像头没有画面，未保存。请检查摄像头的连接，或重新插拔摄像头。</source>
        <translation>Kameran visar ingen bild; inget sparades. Kontrollera kamerans anslutning, eller koppla ur den och anslut den igen.</translation>
    </message>
</context>
<context>
    <name>SharedPreviewWidget</name>
    <message>
        <source>正在处理...</source>
        <translation>Bearbetar...</translation>
    </message>
</context>
<context>
    <name>SystemPermissionPanel</name>
    <message>
        <source>摄像头</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>用于实时预览、拍照和录像</source>
        <translation>För liveförhandsvisning, foton och inspelning</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Mikrofon</translation>
    </message>
    <message>
        <source>仅在录制声音时使用</source>
        <translation>Används bara vid ljudinspelning</translation>
    </message>
    <message>
        <source>输入监控（脚踏板）</source>
        <translation>Indataövervakning (fotpedal)</translation>
    </message>
    <message>
        <source>用于学习脚踏板和踩踏扫描。读取输入设备需要当前用户属于 input 组；加入后需重新登录。</source>
        <translation>För inlärning av fotpedalen och skanning med den. För att läsa indataenheter måste den aktuella användaren tillhöra gruppen input; logga in igen efteråt.</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>Begär behörighet…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Tillåten</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Inte begärd ännu</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Inte tillåten</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Begränsad av systemet eller organisationen</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Hanteras av systemet</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Obestämt</translation>
    </message>
    <message>
        <source>请求访问</source>
        <translation>Begär åtkomst</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Öppna systeminställningarna</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Behörighetsåtgärden kunde inte utföras. Försök igen senare</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>软件更新</source>
        <translation>Programuppdatering</translation>
    </message>
    <message>
        <source>正在检查更新...</source>
        <translation>Söker efter uppdateringar...</translation>
    </message>
    <message>
        <source>稍后</source>
        <translation>Senare</translation>
    </message>
    <message>
        <source>立即更新</source>
        <translation>Uppdatera nu</translation>
    </message>
    <message>
        <source>当前版本: v%1</source>
        <translation>Aktuell version: v%1</translation>
    </message>
    <message>
        <source>取消更新</source>
        <translation>Avbryt uppdateringen</translation>
    </message>
    <message>
        <source>发现新版本: v%1</source>
        <translation>Ny version hittades: v%1</translation>
    </message>
    <message>
        <source>可以更新到新版本</source>
        <translation>En ny version finns tillgänglig</translation>
    </message>
    <message>
        <source>正在下载...</source>
        <translation>Hämtar...</translation>
    </message>
    <message>
        <source>正在下载... (%1 MB)</source>
        <translation>Hämtar... (%1 MB)</translation>
    </message>
    <message>
        <source>正在下载... %1%</source>
        <translation>Hämtar... %1%</translation>
    </message>
    <message>
        <source>更新已就绪，请重启应用</source>
        <translation>Uppdateringen är klar; starta om programmet</translation>
    </message>
    <message>
        <source>已取消更新</source>
        <translation>Uppdateringen avbröts</translation>
    </message>
    <message>
        <source>更新中...</source>
        <translation>Uppdaterar...</translation>
    </message>
    <message>
        <source>正在应用更新...</source>
        <translation>Tillämpar uppdateringen...</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Förbereder uppdateringen...</translation>
    </message>
</context>
<context>
    <name>Varnel::UpdateService</name>
    <message>
        <source>准备更新失败</source>
        <translation>Det gick inte att förbereda uppdateringen</translation>
    </message>
    <message>
        <source>Failed to launch update helper with admin privileges</source>
        <translation>Det gick inte att starta uppdateringshjälpen med administratörsbehörighet</translation>
    </message>
</context>
<context>
    <name>WatermarkPopup</name>
    <message>
        <source>内容</source>
        <translation>Innehåll</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>Typsnitt</translation>
    </message>
    <message>
        <source>字号</source>
        <translation>Storlek</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Färg</translation>
    </message>
    <message>
        <source>透明度</source>
        <translation>Opacitet</translation>
    </message>
    <message>
        <source>样式</source>
        <translation>Stil</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>不透明</source>
        <translation>Ogenomskinlig</translation>
    </message>
    <message>
        <source>半透明</source>
        <translation>Halvgenomskinlig</translation>
    </message>
    <message>
        <source>水平显示</source>
        <translation>Vågrät</translation>
    </message>
    <message>
        <source>垂直显示</source>
        <translation>Lodrät</translation>
    </message>
    <message>
        <source>倾斜显示</source>
        <translation>Diagonal</translation>
    </message>
    <message>
        <source>内容填满整个页面</source>
        <translation>Innehållet fyller hela sidan</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上左边对齐</source>
        <translation>Uppe till vänster</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上居中对齐</source>
        <translation>Uppe i mitten</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上右边对齐</source>
        <translation>Uppe till höger</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上左边对齐</source>
        <translation>Mitten till vänster</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上居中对齐</source>
        <translation>Mitten</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上右边对齐</source>
        <translation>Mitten till höger</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上左边对齐</source>
        <translation>Nere till vänster</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上居中对齐</source>
        <translation>Nere i mitten</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上右边对齐</source>
        <translation>Nere till höger</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>选择图片水印</source>
        <translation>Välj en vattenstämpelbild</translation>
    </message>
    <message>
        <source>无水印</source>
        <translation>Ingen vattenstämpel</translation>
    </message>
    <message>
        <source>添加水印</source>
        <translation>Lägg till vattenstämpel</translation>
    </message>
    <message>
        <source>图片文件 (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>Bildfiler (*.png *.jpg *.jpeg *.bmp)</translation>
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
        <translation>Livebild med anteckningar och inspelning</translation>
    </message>
</context>
<context>
    <name>WhiteboardViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>Kameran är inte initierad</translation>
    </message>
    <message>
        <source>视图未初始化</source>
        <translation>Vyn är inte initierad</translation>
    </message>
    <message>
        <source>无法获取当前帧</source>
        <translation>Det går inte att hämta den aktuella bildrutan</translation>
    </message>
    <message>
        <source>截图合成失败</source>
        <translation>Det gick inte att sätta ihop skärmbilden</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Det gick inte att spara bilden</translation>
    </message>
</context>
<context>
    <name>WifiDeviceDialog</name>
    <message>
        <source>WiFi 设备管理</source>
        <translation>Wi-Fi-enheter</translation>
    </message>
    <message>
        <source>搜索设备（路由器模式）</source>
        <translation>Sök efter enheter (routerläge)</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Sök</translation>
    </message>
    <message>
        <source>添加选中</source>
        <translation>Lägg till markerade</translation>
    </message>
    <message>
        <source>手动添加</source>
        <translation>Lägg till manuellt</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Lägg till</translation>
    </message>
    <message>
        <source>最近使用（点击填入，右键删除）</source>
        <translation>Senast använda (klicka för att fylla i, högerklicka för att ta bort)</translation>
    </message>
    <message>
        <source>STA 配置</source>
        <translation>STA-inställningar</translation>
    </message>
    <message>
        <source>显示密码</source>
        <translation>Visa lösenord</translation>
    </message>
    <message>
        <source>可选，留空自动</source>
        <translation>Valfritt; tomt för automatiskt</translation>
    </message>
    <message>
        <source>密码:</source>
        <translation>Lösenord:</translation>
    </message>
    <message>
        <source>静态IP:</source>
        <translation>Statisk IP:</translation>
    </message>
    <message>
        <source>启用 STA</source>
        <translation>Aktivera STA</translation>
    </message>
    <message>
        <source>将设备连接至上方路由器 WiFi（STA 模式）</source>
        <translation>Anslut enheten till routerns Wi-Fi ovan (STA-läge)</translation>
    </message>
    <message>
        <source>恢复 AP 模式</source>
        <translation>Återställ AP-läge</translation>
    </message>
    <message>
        <source>清除设备 STA 配置，恢复设备热点（AP）模式</source>
        <translation>Rensa enhetens STA-inställningar och återställ dess hotspotläge (AP)</translation>
    </message>
    <message>
        <source>历史配置（点击填入，右键移除记录）</source>
        <translation>Tidigare inställningar (klicka för att fylla i, högerklicka för att ta bort posten)</translation>
    </message>
    <message>
        <source>隐藏密码</source>
        <translation>Dölj lösenord</translation>
    </message>
    <message>
        <source>静态IP: %1</source>
        <translation>Statisk IP: %1</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Ta bort</translation>
    </message>
    <message>
        <source>移除记录</source>
        <translation>Ta bort posten</translation>
    </message>
    <message>
        <source>正在搜索局域网设备</source>
        <translation>Söker efter enheter i det lokala nätverket</translation>
    </message>
    <message>
        <source>未找到设备，请确认WIFI设备已启动或连接路由器并重试</source>
        <translation>Ingen enhet hittades. Kontrollera att Wi-Fi-enheten är påslagen eller ansluten till routern och försök igen</translation>
    </message>
</context>
<context>
    <name>OcrWorker</name>
    <message>
        <source>没有可识别的图像</source>
        <translation>Ingen bild att känna igen</translation>
    </message>
    <message>
        <source>文字识别不可用</source>
        <translation>Textigenkänning är inte tillgänglig</translation>
    </message>
    <message>
        <source>所选识别语言未安装</source>
        <translation>Det valda igenkänningsspråket är inte installerat</translation>
    </message>
    <message>
        <source>文字识别失败</source>
        <translation>Textigenkänningen misslyckades</translation>
    </message>
    <message>
        <source>图像太小，未识别到文字</source>
        <translation>Bilden är för liten; ingen text kändes igen</translation>
    </message>
    <message>
        <source>未识别到文字</source>
        <translation>Ingen text kändes igen</translation>
    </message>
    <message>
        <source>无法写入识别结果文件，请检查保存目录权限和磁盘空间</source>
        <translation>Den igenkända texten kunde inte skrivas; kontrollera behörigheterna för sparmappen och det lediga utrymmet</translation>
    </message>
</context>
<context>
    <name>WholeFile</name>
    <message>
        <source>保存文件夹不可写入</source>
        <translation>Det går inte att skriva till sparmappen</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>Filnamnet är för långt</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>Disken är full</translation>
    </message>
    <message>
        <source>保存文件夹不存在</source>
        <translation>Sparmappen finns inte</translation>
    </message>
    <message>
        <source>目标不是普通文件</source>
        <translation>Målet är inte en vanlig fil</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
</TS>
