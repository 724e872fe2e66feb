<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ" sourcelanguage="zh_CN">
<context>
    <name>AppMessageBox</name>
    <message>
        <source>取消</source>
        <translation>Zrušit</translation>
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
        <translation>Oprávnění ke kameře</translation>
    </message>
    <message>
        <source>摄像头权限未允许，是否打开系统设置？</source>
        <translation>Přístup ke kameře není povolen. Otevřít nastavení systému?</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Kamera je omezena systémem nebo vaší organizací</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Operaci s oprávněními nelze provést. Zkuste to prosím později</translation>
    </message>
</context>
<context>
    <name>BarcodeModule</name>
    <message>
        <source>条码</source>
        <translation>Čárový kód</translation>
    </message>
    <message>
        <source>条码扫描，支持单码/多码识别、多种输出格式</source>
        <translation>Skenování čárových kódů: jeden nebo více kódů, různé výstupní formáty</translation>
    </message>
</context>
<context>
    <name>BarcodeSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Zadejte předponu</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Skenovat</translation>
    </message>
</context>
<context>
    <name>BarcodeViewModel</name>
    <message>
        <source>条码识别功能不可用</source>
        <translation>Rozpoznávání čárových kódů není k dispozici</translation>
    </message>
    <message>
        <source>无法获取摄像头画面</source>
        <translation>Nelze získat obraz z kamery</translation>
    </message>
    <message>
        <source>未识别到条码</source>
        <translation>Nebyl rozpoznán žádný čárový kód</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Uložení se nezdařilo: %1</translation>
    </message>
    <message>
        <source>未识别到条码或网址</source>
        <translation>Nebyl rozpoznán žádný čárový kód ani webová adresa</translation>
    </message>
    <message>
        <source>已识别：%1</source>
        <translation>Přečteno: %1</translation>
    </message>
</context>
<context>
    <name>BookGeometryDialog</name>
    <message>
        <source>边界由用户确认，请核对页边和正文是否完整。</source>
        <translation>Okraje jste potvrdili vy; zkontrolujte, zda jsou okraje stránky a text úplné.</translation>
    </message>
    <message>
        <source>书脊应在左右页之间连续延伸，不能折返或交叉。</source>
        <translation>Hřbet musí mezi levou a pravou stránkou probíhat souvisle a nesmí se vracet ani křížit.</translation>
    </message>
    <message>
        <source>请将书脊控制点放在照片内。</source>
        <translation>Umístěte řídicí body hřbetu dovnitř fotografie.</translation>
    </message>
    <message>
        <source>曲线越出照片或发生交叉，请调整页边弧线和书脊。</source>
        <translation>Křivka vybíhá z fotografie nebo kříží jinou; upravte křivky okrajů a hřbet.</translation>
    </message>
    <message>
        <source>四角需要位于照片内，不能交叉或重叠。</source>
        <translation>Čtyři rohy musí ležet uvnitř fotografie a nesmí se křížit ani překrývat.</translation>
    </message>
    <message>
        <source>物理页边无效或不连续，请调整四角、弧线和书脊。</source>
        <translation>Okraje stránky jsou neplatné nebo přerušené; upravte rohy, křivky a hřbet.</translation>
    </message>
    <message>
        <source>书页范围调整</source>
        <translation>Upravit rozsah stránky</translation>
    </message>
    <message>
        <source>拖动圆点调整四角和书脊，拖动方点调整页边，双击方点拉直该边。滚轮缩放，中键或空格加拖动平移；Ctrl+Z 撤销，Ctrl+Y 重做，Ctrl+0 适合窗口，Ctrl+R 重置范围。</source>
        <translation>Tažením kulatých bodů upravíte rohy a hřbet, tažením čtvercových bodů okraje; dvojklikem na čtvercový bod narovnáte jeho okraj. Kolečko přibližuje, prostřední tlačítko nebo mezerník s tažením posouvá; Ctrl+Z zpět, Ctrl+Y znovu, Ctrl+0 přizpůsobit oknu, Ctrl+R obnovit rozsah.</translation>
    </message>
    <message>
        <source>自动检测未通过，当前为手动参考框，请对齐实际纸张边缘。</source>
        <translation>Automatické rozpoznání selhalo; toto je ruční pomocný rámeček. Zarovnejte jej se skutečnými okraji papíru.</translation>
    </message>
    <message>
        <source>部分书页在照片外，只能确认当前可见范围。</source>
        <translation>Část stránky je mimo fotografii; lze potvrdit jen viditelný rozsah.</translation>
    </message>
    <message>
        <source>书页边界</source>
        <translation>Okraje stránky</translation>
    </message>
    <message>
        <source>图片区域</source>
        <translation>Oblasti obrázků</translation>
    </message>
    <message>
        <source>删除所选图片区域</source>
        <translation>Odstranit vybranou oblast obrázku</translation>
    </message>
    <message>
        <source>恢复自动识别</source>
        <translation>Obnovit automatické rozpoznání</translation>
    </message>
    <message>
        <source>拖动方点调整页边，双击方点拉直该边</source>
        <translation>Tažením čtvercových bodů upravíte okraje; dvojklikem okraj narovnáte</translation>
    </message>
    <message>
        <source>图片区域：在空白位置拖动新增框，拖动框内移动、四角缩放，Delete 删除；Ctrl+Z 撤销，Ctrl+Y 重做。</source>
        <translation>Oblasti obrázků: tažením na prázdném místě přidáte rámeček, tažením uvnitř jej přesunete, za rohy změníte velikost, Delete jej odstraní; Ctrl+Z zpět, Ctrl+Y znovu.</translation>
    </message>
    <message>
        <source>取消，保留原图</source>
        <translation>Zrušit a ponechat originál</translation>
    </message>
    <message>
        <source>使用这些边界</source>
        <translation>Použít tyto okraje</translation>
    </message>
    <message>
        <source>确认当前书页边界并处理</source>
        <translation>Potvrdit aktuální okraje stránky a zpracovat</translation>
    </message>
</context>
<context>
    <name>BookModule</name>
    <message>
        <source>书籍</source>
        <translation>Kniha</translation>
    </message>
    <message>
        <source>书籍扫描，支持分页模式</source>
        <translation>Skenování knih s režimy stránek</translation>
    </message>
</context>
<context>
    <name>BookScanService</name>
    <message>
        <source>正在精修文字行，请稍候…</source>
        <translation>Zpřesňují se řádky textu, čekejte prosím…</translation>
    </message>
    <message>
        <source>正在校正书脊与页边…</source>
        <translation>Opravuje se hřbet a okraje stránky…</translation>
    </message>
    <message>
        <source>正在生成展平图片…</source>
        <translation>Vytváří se vyrovnaný obrázek…</translation>
    </message>
    <message>
        <source>正在生成黑白二值化图片…</source>
        <translation>Vytváří se černobílý obrázek…</translation>
    </message>
    <message>
        <source>正在进行书页曲面展平…</source>
        <translation>Vyrovnává se povrch stránky…</translation>
    </message>
    <message>
        <source>正在校正文字行…</source>
        <translation>Rovnají se řádky textu…</translation>
    </message>
    <message>
        <source>正在检查并修复压页手指…</source>
        <translation>Hledají se a odstraňují prsty na stránce…</translation>
    </message>
    <message>
        <source>正在分析书页范围…</source>
        <translation>Analyzuje se rozsah stránky…</translation>
    </message>
    <message>
        <source>已完成几何校正，曲面展平未完成，请检查结果。</source>
        <translation>Geometrie byla opravena, ale vyrovnání se nedokončilo; zkontrolujte výsledek.</translation>
    </message>
    <message>
        <source>已展平照片内可见书页。部分纸张超出画面，请检查页边及内容是否完整。</source>
        <translation>Viditelné stránky byly vyrovnány. Část papíru je mimo záběr; zkontrolujte, zda jsou okraje a obsah úplné.</translation>
    </message>
    <message>
        <source>展平完成，请检查页边与书脊附近的内容。</source>
        <translation>Vyrovnání dokončeno; zkontrolujte obsah u okrajů stránky a u hřbetu.</translation>
    </message>
    <message>
        <source>书页展平完成</source>
        <translation>Vyrovnání stránky dokončeno</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Zpracování stránky bylo zrušeno; originál byl zachován.</translation>
    </message>
    <message>
        <source>书页处理超过时限，已停止任务并保留原图。可调整书页范围后重试。</source>
        <translation>Zpracování stránky trvalo příliš dlouho a bylo zastaveno; originál byl zachován. Upravte rozsah stránky a zkuste to znovu.</translation>
    </message>
    <message>
        <source>当前页边可能裁到文字，已保留原图。请向外调整页边后重试。</source>
        <translation>Aktuální okraje stránky mohou oříznout text; originál byl zachován. Posuňte okraje ven a zkuste to znovu.</translation>
    </message>
    <message>
        <source>书页靠近照片边缘，无法确认正文是否被截断，已保留原图。请将整本书移入画面，或调整当前书页范围后重试。</source>
        <translation>Stránka je blízko okraje fotografie a oříznutý text nelze vyloučit; originál byl zachován. Umístěte do záběru celou knihu nebo upravte rozsah stránky a zkuste to znovu.</translation>
    </message>
    <message>
        <source>书页处理未完成，已保留原图。可检查并手动调整范围后重试。</source>
        <translation>Zpracování stránky nebylo dokončeno; originál byl zachován. Zkontrolujte rozsah, upravte jej ručně a zkuste to znovu.</translation>
    </message>
    <message>
        <source>图文页面请使用双页范围调整，原图已保留。</source>
        <translation>U stránek s obrázky upravte rozsah dvoustrany; originál byl zachován.</translation>
    </message>
    <message>
        <source>图像为空</source>
        <translation>Obrázek je prázdný</translation>
    </message>
    <message>
        <source>书扫模型不可用，原图已保留。</source>
        <translation>Modely pro skenování knih nejsou k dispozici; originál byl zachován.</translation>
    </message>
    <message>
        <source>无法读取书页图像，原图已保留。</source>
        <translation>Obrázek stránky nelze přečíst; originál byl zachován.</translation>
    </message>
    <message>
        <source>书页处理未通过，原图已保留。请检查书页范围或版式。</source>
        <translation>Zpracování stránky neprošlo kontrolou; originál byl zachován. Zkontrolujte rozsah stránky nebo rozvržení.</translation>
    </message>
    <message>
        <source>正在检测并展平书页…</source>
        <translation>Rozpoznávají se a vyrovnávají stránky…</translation>
    </message>
    <message>
        <source>书页处理超时，原图已保留。</source>
        <translation>Časový limit zpracování stránky vypršel; originál byl zachován.</translation>
    </message>
    <message>
        <source>书页展平完成，请检查图片区域与周围文字。</source>
        <translation>Vyrovnání stránky dokončeno; zkontrolujte oblasti obrázků a text kolem nich.</translation>
    </message>
    <message>
        <source>书页处理失败，已保留原图。</source>
        <translation>Zpracování stránky se nezdařilo; originál byl zachován.</translation>
    </message>
</context>
<context>
    <name>BookSettingsPanel</name>
    <message>
        <source>单页只输出所选一侧书页；双页左翻按左页、右页输出；双页右翻按右页、左页输出；双页合并输出一张横向拼图。</source>
        <translation>Jedna stránka uloží jen zvolenou stranu; dvoustrana zleva doprava uloží nejprve levou, pak pravou stránku; zprava doleva nejprve pravou, pak levou; sloučená dvoustrana uloží jeden obrázek na šířku.</translation>
    </message>
    <message>
        <source>自动优先取完整、占主要画面的书页；两页接近时首次取左页，扫描后保持所选侧。重新选择自动可重新判断。</source>
        <translation>Automaticky vezme úplnou stránku, která zabírá většinu záběru; jsou-li obě podobné, nejprve levou, a po skenování zachová zvolenou stranu. Chcete-li rozhodnout znovu, zvolte znovu Automaticky.</translation>
    </message>
    <message>
        <source>正文和背景按黑白处理，检测到的红色、蓝色印章保留原色。</source>
        <translation>Text a pozadí budou černobílé; rozpoznaná červená a modrá razítka si zachovají barvu.</translation>
    </message>
    <message>
        <source>保留更细腻的笔画边缘，图片尺寸较大。</source>
        <translation>Zachová jemnější okraje tahů; větší soubory.</translation>
    </message>
    <message>
        <source>图片尺寸较小，便于查看和分享。</source>
        <translation>Menší soubory, snadné k prohlížení a sdílení.</translation>
    </message>
    <message>
        <source>勾选后，文字为黑白，照片和插图保留明暗细节。取消勾选后，照片和插图也转成纯黑白。</source>
        <translation>Zaškrtnuto: text je černobílý, fotografie a ilustrace si zachovají odstíny. Nezaškrtnuto: i fotografie a ilustrace budou čistě černobílé.</translation>
    </message>
    <message>
        <source>仅修复书页空白边缘的压页手指；遮住正文、图片或印章时保留原样。</source>
        <translation>Odstraní jen prsty na prázdných okrajích; prsty zakrývající text, obrázky nebo razítka zůstanou, jak jsou.</translation>
    </message>
    <message>
        <source>切换左/右页</source>
        <translation>Přepnout levou/pravou stránku</translation>
    </message>
    <message>
        <source>插图保留灰阶</source>
        <translation>Zachovat odstíny v ilustracích</translation>
    </message>
    <message>
        <source>去除压页手指</source>
        <translation>Odstranit prsty</translation>
    </message>
    <message>
        <source>黑白细字建议选择 PNG 或 PDF，可无损保存。JPG 会压缩文字边缘。</source>
        <translation>Pro jemný černobílý text zvolte PNG nebo PDF, které ukládají bezeztrátově. JPG komprimuje okraje textu.</translation>
    </message>
    <message>
        <source>调整当前书页范围</source>
        <translation>Upravit rozsah aktuální stránky</translation>
    </message>
    <message>
        <source>拍下当前画面，拖动页边和书脊后处理</source>
        <translation>Zachytí aktuální obraz; přetáhněte okraje stránky a hřbet a pak zpracujte</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Exportovat</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Spustit</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Zastavit</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Skenovat</translation>
    </message>
    <message>
        <source>处理中…</source>
        <translation>Zpracování…</translation>
    </message>
</context>
<context>
    <name>BookViewModel</name>
    <message>
        <source>当前取页：未检测到所选书页</source>
        <translation>Aktuální stránka: zvolená stránka nebyla nalezena</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Pravá stránka</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Levá stránka</translation>
    </message>
    <message>
        <source>（手动）</source>
        <translation> (ručně)</translation>
    </message>
    <message>
        <source>（已保持）</source>
        <translation> (zachováno)</translation>
    </message>
    <message>
        <source>（自动）</source>
        <translation> (automaticky)</translation>
    </message>
    <message>
        <source>当前取页：%1%2</source>
        <translation>Aktuální stránka: %1%2</translation>
    </message>
    <message>
        <source>当前取页：唯一书页</source>
        <translation>Aktuální stránka: jediná stránka</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>Kamera není inicializována</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Nelze získat obrázek</translation>
    </message>
    <message>
        <source>书页处理已停止：%1</source>
        <translation>Zpracování stránky zastaveno: %1</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Zpracování stránky bylo zrušeno; originál byl zachován.</translation>
    </message>
    <message>
        <source>处理或保存图片时发生异常。</source>
        <translation>Při zpracování nebo ukládání obrázku došlo k chybě.</translation>
    </message>
    <message>
        <source>无法保存原图，请检查保存目录或磁盘空间。</source>
        <translation>Originál nelze uložit; zkontrolujte složku pro ukládání nebo volné místo na disku.</translation>
    </message>
    <message>
        <source>书页处理失败，未生成扫描结果。%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Zpracování stránky se nezdařilo; nevznikl žádný sken. %1
Originál je uložen v: %2; klepnutím na „Upravit rozsah aktuální stránky“ jej zpracujete ručně.</translation>
    </message>
    <message>
        <source>检测到空白页，已跳过</source>
        <translation>Rozpoznána prázdná stránka, přeskočeno</translation>
    </message>
    <message>
        <source>书页处理未完成：%1
原图路径：%2</source>
        <translation>Zpracování stránky nebylo dokončeno: %1
Originál: %2</translation>
    </message>
    <message>
        <source>未检测到所选书页，已保留原图。请将所选侧书页移入画面，或重新选择自动取主页。</source>
        <translation>Zvolená stránka nebyla nalezena; originál byl zachován. Umístěte tuto stránku do záběru nebo zvolte znovu Automaticky.</translation>
    </message>
    <message>
        <source>双页合并所需内存不足，已保留原图。请关闭其他程序后重试。</source>
        <translation>Nedostatek paměti ke sloučení dvoustrany; originál byl zachován. Zavřete jiné programy a zkuste to znovu.</translation>
    </message>
    <message>
        <source>当前版本未启用书页范围修正功能</source>
        <translation>Oprava rozsahu stránky není v této verzi k dispozici</translation>
    </message>
    <message>
        <source>正在识别书页范围…</source>
        <translation>Rozpoznává se rozsah stránky…</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Uložení se nezdařilo: %1</translation>
    </message>
    <message>
        <source>未检测到所选书页，请调整位置或重新选择自动取主页。</source>
        <translation>Zvolená stránka nebyla nalezena; upravte polohu nebo zvolte znovu Automaticky.</translation>
    </message>
    <message>
        <source>无法打开书籍照片：%1</source>
        <translation>Fotografii knihy nelze otevřít: %1</translation>
    </message>
    <message>
        <source>已载入保存的页边和处理参数，可调整后重新生成。</source>
        <translation>Uložené okraje stránky a nastavení byly načteny; upravte je a zpracujte znovu.</translation>
    </message>
    <message>
        <source>已取消，原图未修改</source>
        <translation>Zrušeno; originál nebyl změněn</translation>
    </message>
    <message>
        <source>请检查页边与书脊附近的内容。</source>
        <translation>Zkontrolujte okraje stránky a obsah u hřbetu.</translation>
    </message>
    <message>
        <source>本页需要复核：%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Tuto stránku je třeba zkontrolovat: %1
Originál je uložen v: %2; stránku můžete upravit pomocí „Upravit rozsah aktuální stránky“.</translation>
    </message>
</context>
<context>
    <name>CacheItemWidget</name>
    <message>
        <source>左旋</source>
        <translation>Otočit doleva</translation>
    </message>
    <message>
        <source>右旋</source>
        <translation>Otočit doprava</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Posunout nahoru</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Posunout dolů</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Odstranit</translation>
    </message>
</context>
<context>
    <name>CacheListWidget</name>
    <message>
        <source>删除</source>
        <translation>Odstranit</translation>
    </message>
    <message>
        <source>确定删除此缓存图片？</source>
        <translation>Odstranit tento obrázek z mezipaměti?</translation>
    </message>
</context>
<context>
    <name>CameraPropertiesDialog</name>
    <message>
        <source>亮度</source>
        <translation>Jas</translation>
    </message>
    <message>
        <source>对比度</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>饱和度</source>
        <translation>Sytost</translation>
    </message>
    <message>
        <source>锐度</source>
        <translation>Ostrost</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>Zesílení</translation>
    </message>
    <message>
        <source>伽马</source>
        <translation>Gama</translation>
    </message>
    <message>
        <source>色调</source>
        <translation>Odstín</translation>
    </message>
    <message>
        <source>白平衡模式</source>
        <translation>Režim vyvážení bílé</translation>
    </message>
    <message>
        <source>自动白平衡</source>
        <translation>Automatické vyvážení bílé</translation>
    </message>
    <message>
        <source>手动白平衡</source>
        <translation>Ruční vyvážení bílé</translation>
    </message>
    <message>
        <source>色温</source>
        <translation>Teplota barev</translation>
    </message>
    <message>
        <source>LED 亮度</source>
        <translation>Jas LED</translation>
    </message>
    <message>
        <source>曝光模式</source>
        <translation>Režim expozice</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automaticky</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Ručně</translation>
    </message>
    <message>
        <source>曝光时间</source>
        <translation>Doba expozice</translation>
    </message>
    <message>
        <source>对焦模式</source>
        <translation>Režim ostření</translation>
    </message>
    <message>
        <source>自动对焦 (AF)</source>
        <translation>Automatické ostření (AF)</translation>
    </message>
    <message>
        <source>手动对焦 (MF)</source>
        <translation>Ruční ostření (MF)</translation>
    </message>
    <message>
        <source>对焦距离</source>
        <translation>Vzdálenost ostření</translation>
    </message>
    <message>
        <source>背光补偿</source>
        <translation>Kompenzace protisvětla</translation>
    </message>
    <message>
        <source>电源频率</source>
        <translation>Frekvence sítě</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Vypnuto</translation>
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
        <translation>Přiblížení</translation>
    </message>
    <message>
        <source>光圈</source>
        <translation>Clona</translation>
    </message>
    <message>
        <source>水平转动</source>
        <translation>Natočení</translation>
    </message>
    <message>
        <source>俯仰</source>
        <translation>Náklon</translation>
    </message>
    <message>
        <source>翻滚</source>
        <translation>Rotace</translation>
    </message>
    <message>
        <source>色彩</source>
        <translation>Barva</translation>
    </message>
    <message>
        <source>高级</source>
        <translation>Pokročilé</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Zařízení</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Vlastnosti</translation>
    </message>
    <message>
        <source>相机属性</source>
        <translation>Vlastnosti kamery</translation>
    </message>
    <message>
        <source>设备已断开，无法继续调节属性</source>
        <translation>Zařízení bylo odpojeno; jeho vlastnosti již nelze upravovat</translation>
    </message>
    <message>
        <source>此设备不支持对焦距离调节</source>
        <translation>Toto zařízení nepodporuje nastavení vzdálenosti ostření</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Obnovit výchozí</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Vyp.</translation>
    </message>
    <message>
        <source>开</source>
        <translation>Zap.</translation>
    </message>
    <message>
        <source>电量</source>
        <translation>Baterie</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>Rozumím</translation>
    </message>
    <message>
        <source>恢复默认失败，请重试</source>
        <translation>Obnovení výchozích hodnot se nezdařilo, zkuste to znovu</translation>
    </message>
    <message>
        <source>部分设备属性读取失败</source>
        <translation>Některé vlastnosti zařízení se nepodařilo přečíst</translation>
    </message>
    <message>
        <source>无法读取设备属性</source>
        <translation>Nelze přečíst vlastnosti zařízení</translation>
    </message>
</context>
<context>
    <name>CameraService</name>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>Přístup ke kameře není povolen. Povolte jej v nastavení v části „Systémová oprávnění“</translation>
    </message>
</context>
<context>
    <name>CaptureProcessor</name>
    <message>
        <source>输入图像为空</source>
        <translation>Vstupní obrázek je prázdný</translation>
    </message>
    <message>
        <source>开始处理...</source>
        <translation>Zahajuje se zpracování...</translation>
    </message>
    <message>
        <source>裁剪处理...</source>
        <translation>Ořezávání...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>Okraje ořezu nelze bezpečně opravit. Upravte oblast ořezu a zkuste to znovu.</translation>
    </message>
    <message>
        <source>应用效果...</source>
        <translation>Použití efektu...</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>Obrazový efekt selhal. Zkontrolujte soubory modelů a zkuste to znovu.</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Hotovo</translation>
    </message>
    <message>
        <source>文字太淡，无法清晰转为黑白，本页已改为灰度。</source>
        <translation>Text je pro černobílý režim příliš slabý; tato stránka byla ponechána ve stupních šedi.</translation>
    </message>
    <message>
        <source>未找到页面边缘，已保存整个画面。</source>
        <translation>Okraj stránky nebyl nalezen; uložen celý snímek.</translation>
    </message>
    <message>
        <source>找到的轮廓不像一页纸，已保存整个画面。</source>
        <translation>Nalezený obrys nevypadá jako stránka; uložen celý snímek.</translation>
    </message>
</context>
<context>
    <name>CheckableComboBox</name>
    <message>
        <source>搜索...</source>
        <translation>Hledat...</translation>
    </message>
    <message>
        <source>请选择语言</source>
        <translation>Vyberte jazyky</translation>
    </message>
    <message>
        <source>已选 %1 种语言</source>
        <translation>Vybrané jazyky: %1</translation>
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
        <translation>Sledování vstupu</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Mikrofon</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>Žádost o oprávnění…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Povoleno</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Dosud nevyžádáno</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Nepovoleno</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Omezeno systémem nebo organizací</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Spravováno systémem</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Nelze určit</translation>
    </message>
    <message>
        <source>受支持</source>
        <translation>Podporováno</translation>
    </message>
    <message>
        <source>已检测，无法读取 VID/PID</source>
        <translation>Rozpoznáno, VID/PID nelze přečíst</translation>
    </message>
    <message>
        <source>其他视频设备</source>
        <translation>Jiné video zařízení</translation>
    </message>
    <message>
        <source>USB（已确认）</source>
        <translation>USB (potvrzeno)</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Jiné</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Neznámé</translation>
    </message>
    <message>
        <source>应用：%1</source>
        <translation>Aplikace: %1</translation>
    </message>
    <message>
        <source>操作系统：%1</source>
        <translation>Operační systém: %1</translation>
    </message>
    <message>
        <source>内核：%1</source>
        <translation>Jádro: %1</translation>
    </message>
    <message>
        <source>架构：%1</source>
        <translation>Architektura: %1</translation>
    </message>
    <message>
        <source>FOLICA：%1</source>
        <translation>FOLICA: %1</translation>
    </message>
    <message>
        <source>%1权限：%2</source>
        <translation>Oprávnění %1: %2</translation>
    </message>
    <message>
        <source>未检测到连接设备</source>
        <translation>Nebylo zjištěno žádné připojené zařízení</translation>
    </message>
    <message>
        <source>显示 %1 个，共 %2 个</source>
        <translation>Zobrazeno %1 z %2</translation>
    </message>
    <message>
        <source>共 %1 个</source>
        <translation>Celkem %1</translation>
    </message>
    <message>
        <source>设备枚举尚未完成</source>
        <translation>Výčet zařízení ještě není dokončen</translation>
    </message>
    <message>
        <source>诊断接口不可用</source>
        <translation>Diagnostické rozhraní není k dispozici</translation>
    </message>
    <message>
        <source>设备诊断不可用，错误码：%1</source>
        <translation>Diagnostika zařízení není k dispozici, kód chyby: %1</translation>
    </message>
    <message>
        <source>未命名设备</source>
        <translation>Nepojmenované zařízení</translation>
    </message>
    <message>
        <source>不可用</source>
        <translation>Nedostupné</translation>
    </message>
    <message>
        <source>设备 ID 已截断</source>
        <translation>ID zařízení zkráceno</translation>
    </message>
    <message>
        <source>SDK 支持（不代表一定可打开）</source>
        <translation>Podporováno SDK (otevření není zaručeno)</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Diagnostika zařízení</translation>
    </message>
    <message>
        <source>用于检查当前系统环境和已连接的视频设备。设备接入或移除后会自动更新。</source>
        <translation>Kontroluje prostředí systému a připojená video zařízení. Aktualizuje se při připojení nebo odebrání zařízení.</translation>
    </message>
    <message>
        <source>系统摘要</source>
        <translation>Přehled systému</translation>
    </message>
    <message>
        <source>本机连接设备</source>
        <translation>Zařízení připojená k tomuto počítači</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Zařízení</translation>
    </message>
    <message>
        <source>识别结果</source>
        <translation>Výsledek</translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation>Připojení</translation>
    </message>
    <message>
        <source>复制设备信息</source>
        <translation>Kopírovat informace o zařízení</translation>
    </message>
    <message>
        <source>导出诊断包</source>
        <translation>Exportovat diagnostický balíček</translation>
    </message>
    <message>
        <source>设备信息已复制</source>
        <translation>Informace o zařízení zkopírovány</translation>
    </message>
    <message>
        <source>ZIP 文件 (*.zip)</source>
        <translation>Soubory ZIP (*.zip)</translation>
    </message>
    <message>
        <source>正在导出诊断包…</source>
        <translation>Exportuje se diagnostický balíček…</translation>
    </message>
    <message>
        <source>已导出至：
%1</source>
        <translation>Exportováno do:
%1</translation>
    </message>
</context>
<context>
    <name>DiagnosticsService</name>
    <message>
        <source>无法创建诊断临时目录</source>
        <translation>Nelze vytvořit dočasnou diagnostickou složku</translation>
    </message>
    <message>
        <source>无法写入诊断摘要</source>
        <translation>Nelze zapsat diagnostický přehled</translation>
    </message>
    <message>
        <source>无法复制诊断日志</source>
        <translation>Nelze zkopírovat diagnostické protokoly</translation>
    </message>
    <message>
        <source>无法复制崩溃文件</source>
        <translation>Nelze zkopírovat soubory o pádech</translation>
    </message>
    <message>
        <source>无法生成诊断压缩包</source>
        <translation>Nelze vytvořit diagnostický archiv</translation>
    </message>
    <message>
        <source>无法写入目标文件</source>
        <translation>Nelze zapsat cílový soubor</translation>
    </message>
    <message>
        <source>无法保存诊断压缩包</source>
        <translation>Nelze uložit diagnostický archiv</translation>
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
        <translation>Skenování dokumentů: automatický ořez, více stran a průkazy totožnosti</translation>
    </message>
</context>
<context>
    <name>DocumentSettingsPanel</name>
    <message>
        <source>导出</source>
        <translation>Exportovat</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Zadejte předponu</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Skenovat</translation>
    </message>
</context>
<context>
    <name>FocusPopup</name>
    <message>
        <source>自动对焦</source>
        <translation>Automatické ostření</translation>
    </message>
    <message>
        <source>手动对焦</source>
        <translation>Ruční ostření</translation>
    </message>
    <message>
        <source>近</source>
        <translation>Blízko</translation>
    </message>
    <message>
        <source>远</source>
        <translation>Daleko</translation>
    </message>
</context>
<context>
    <name>GuideDialog</name>
    <message>
        <source>下一个</source>
        <translation>Další</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Přeskočit</translation>
    </message>
</context>
<context>
    <name>ImageProcessingService</name>
    <message>
        <source>正在旋转图像...</source>
        <translation>Otáčení obrázku...</translation>
    </message>
    <message>
        <source>图像转换失败</source>
        <translation>Převod obrázku se nezdařil</translation>
    </message>
    <message>
        <source>旋转完成</source>
        <translation>Otočení dokončeno</translation>
    </message>
    <message>
        <source>正在缩放图像...</source>
        <translation>Změna velikosti obrázku...</translation>
    </message>
    <message>
        <source>缩放完成</source>
        <translation>Změna velikosti dokončena</translation>
    </message>
    <message>
        <source>检测完成</source>
        <translation>Rozpoznání dokončeno</translation>
    </message>
    <message>
        <source>正在检测文档边缘...</source>
        <translation>Rozpoznávání okrajů dokumentu...</translation>
    </message>
    <message>
        <source>正在检测多个区域...</source>
        <translation>Rozpoznávání více oblastí...</translation>
    </message>
    <message>
        <source>正在裁剪图像...</source>
        <translation>Ořezávání obrázku...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>Okraje ořezu nelze bezpečně opravit. Upravte oblast ořezu a zkuste to znovu.</translation>
    </message>
    <message>
        <source>裁剪完成</source>
        <translation>Ořez dokončen</translation>
    </message>
    <message>
        <source>正在转换灰度...</source>
        <translation>Převod na stupně šedi...</translation>
    </message>
    <message>
        <source>灰度转换完成</source>
        <translation>Převod na stupně šedi dokončen</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>Obrazový efekt selhal. Zkontrolujte soubory modelů a zkuste to znovu.</translation>
    </message>
    <message>
        <source>正在添加水印...</source>
        <translation>Přidávání vodoznaku...</translation>
    </message>
    <message>
        <source>水印添加完成</source>
        <translation>Vodoznak přidán</translation>
    </message>
    <message>
        <source>输入图像为空</source>
        <translation>Vstupní obrázek je prázdný</translation>
    </message>
    <message>
        <source>正在旋转...</source>
        <translation>Otáčení...</translation>
    </message>
    <message>
        <source>正在裁剪...</source>
        <translation>Ořezávání...</translation>
    </message>
    <message>
        <source>正在自动裁剪...</source>
        <translation>Automatický ořez...</translation>
    </message>
    <message>
        <source>正在应用效果...</source>
        <translation>Použití efektu...</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Hotovo</translation>
    </message>
    <message>
        <source>无效的图像或路径</source>
        <translation>Neplatný obrázek nebo cesta</translation>
    </message>
    <message>
        <source>正在保存图像...</source>
        <translation>Ukládání obrázku...</translation>
    </message>
    <message>
        <source>保存失败，错误码: %1</source>
        <translation>Uložení se nezdařilo, kód chyby: %1</translation>
    </message>
    <message>
        <source>保存完成</source>
        <translation>Uloženo</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择保存路径</source>
        <translation>Vybrat složku pro ukládání</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Nelze vytvořit složku: %1</translation>
    </message>
    <message>
        <source>没有可以打开此文件的程序：%1</source>
        <translation>Tento soubor nelze otevřít žádným programem: %1</translation>
    </message>
    <message>
        <source>没有可以打开文件夹的程序：%1</source>
        <translation>Složku nelze otevřít žádným programem: %1</translation>
    </message>
    <message>
        <source>正在导出：等待导出完成，还是取消导出并退出？</source>
        <translation>Probíhá export: počkat na jeho dokončení, nebo jej zrušit a ukončit?</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>Počkat</translation>
    </message>
    <message>
        <source>取消并退出</source>
        <translation>Zrušit a ukončit</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Nápověda</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Jazyk</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Nastavení</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Zkontrolovat aktualizace</translation>
    </message>
    <message>
        <source>偏好设置</source>
        <translation>Předvolby</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>Motiv</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Světlý</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>Tmavý</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Exportovat</translation>
    </message>
    <message>
        <source>日志与诊断</source>
        <translation>Protokoly a diagnostika</translation>
    </message>
    <message>
        <source>在线帮助</source>
        <translation>Online nápověda</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Fotografie</translation>
    </message>
    <message>
        <source>文档</source>
        <translation>Dokument</translation>
    </message>
    <message>
        <source>条码</source>
        <translation>Čárový kód</translation>
    </message>
    <message>
        <source>展台</source>
        <translation>Tabule</translation>
    </message>
    <message>
        <source>书籍</source>
        <translation>Kniha</translation>
    </message>
    <message>
        <source>设备选择</source>
        <translation>Zařízení</translation>
    </message>
    <message>
        <source>WiFi 设备</source>
        <translation>Zařízení Wi-Fi</translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>Rozlišení</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Vybrat</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Procházet</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Skenování knih</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Neznámé</translation>
    </message>
    <message>
        <source>%1模块设置
(开发中...)</source>
        <translation>Nastavení modulu %1
(ve vývoji...)</translation>
    </message>
    <message>
        <source>删除选中</source>
        <translation>Odstranit vybrané</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Vybrat vše</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Odstranit</translation>
    </message>
    <message>
        <source>确定删除选中的缓存图片？</source>
        <translation>Odstranit vybrané obrázky z mezipaměti?</translation>
    </message>
    <message>
        <source>取消全选</source>
        <translation>Zrušit výběr</translation>
    </message>
    <message>
        <source>退出全屏</source>
        <translation>Ukončit celou obrazovku</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Celá obrazovka</translation>
    </message>
    <message>
        <source>水印</source>
        <translation>Vodoznak</translation>
    </message>
    <message>
        <source>对焦</source>
        <translation>Ostření</translation>
    </message>
    <message>
        <source>左旋转</source>
        <translation>Otočit doleva</translation>
    </message>
    <message>
        <source>右旋转</source>
        <translation>Otočit doprava</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Oddálit</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Přiblížit</translation>
    </message>
    <message>
        <source>1:1 显示</source>
        <translation>Skutečná velikost</translation>
    </message>
    <message>
        <source>冻结</source>
        <translation>Zmrazit</translation>
    </message>
    <message>
        <source>画笔大小</source>
        <translation>Velikost štětce</translation>
    </message>
    <message>
        <source>颜色选择</source>
        <translation>Barva</translation>
    </message>
    <message>
        <source>选择颜色</source>
        <translation>Vybrat barvu</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Přesunout</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Obdélník</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Čára</translation>
    </message>
    <message>
        <source>箭头</source>
        <translation>Šipka</translation>
    </message>
    <message>
        <source>铅笔</source>
        <translation>Tužka</translation>
    </message>
    <message>
        <source>文本输入</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>橡皮擦</source>
        <translation>Guma</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Vymazat</translation>
    </message>
    <message>
        <source>正在检测设备...
若长时间没有反应，请更换USB接口或重启设备</source>
        <translation>Hledání zařízení...
Pokud se dlouho nic neděje, zkuste jiný port USB nebo zařízení restartujte</translation>
    </message>
    <message>
        <source>未检测到设备
请连接高拍仪或检查USB连接</source>
        <translation>Nebylo zjištěno žádné zařízení
Připojte dokumentovou kameru nebo zkontrolujte připojení USB</translation>
    </message>
    <message>
        <source>设备已断开连接
请重新连接设备</source>
        <translation>Zařízení bylo odpojeno
Připojte jej znovu</translation>
    </message>
    <message>
        <source>WiFi 设备已连接：%1</source>
        <translation>Zařízení Wi-Fi připojeno: %1</translation>
    </message>
    <message>
        <source>设备已连接：%1</source>
        <translation>Zařízení připojeno: %1</translation>
    </message>
    <message>
        <source>WiFi 设备已断开：%1</source>
        <translation>Zařízení Wi-Fi odpojeno: %1</translation>
    </message>
    <message>
        <source>设备已断开：%1</source>
        <translation>Zařízení odpojeno: %1</translation>
    </message>
    <message>
        <source>新手引导</source>
        <translation>Úvodní průvodce</translation>
    </message>
    <message>
        <source>拍摄文件保存成图片JPG、PNG或BMP格式</source>
        <translation>Fotografujte a ukládejte snímky jako obrázky JPG, PNG nebo BMP</translation>
    </message>
    <message>
        <source>扫描拍摄文档，保存成图片或文档PDF格式</source>
        <translation>Skenujte dokumenty a ukládejte je jako obrázky nebo dokumenty PDF</translation>
    </message>
    <message>
        <source>条码识别，按设定选项保存成图片或导出条码内容</source>
        <translation>Rozpoznávejte čárové kódy; podle nastavení ukládejte obrázky nebo exportujte obsah kódů</translation>
    </message>
    <message>
        <source>实时查看预览，白板标注绘图，保存标注图片</source>
        <translation>Zobrazte živý obraz, kreslete do něj poznámky jako na tabuli a uložte obrázek s poznámkami</translation>
    </message>
    <message>
        <source>扫描书籍，按照设定选项保存成图片或文档</source>
        <translation>Skenujte knihy a podle nastavení je ukládejte jako obrázky nebo dokumenty</translation>
    </message>
    <message>
        <source>新手引导，打开新手引导提示</source>
        <translation>Úvodní průvodce: zobrazit tuto prohlídku okna</translation>
    </message>
    <message>
        <source>切换软件语言</source>
        <translation>Změnit jazyk aplikace</translation>
    </message>
    <message>
        <source>配置软件，导出软件配置和日志</source>
        <translation>Nastavit aplikaci, exportovat její nastavení a protokoly</translation>
    </message>
    <message>
        <source>选择主设备，切换设备分辨率，设置设备画面效果</source>
        <translation>Vybrat kameru, její rozlišení a nastavení obrazu</translation>
    </message>
    <message>
        <source>选择对预览图像进行旋转、放大、缩小等工具</source>
        <translation>Otáčení, přiblížení či oddálení náhledu a další</translation>
    </message>
    <message>
        <source>选择拍照模式、剪切模式、输出格式等操作</source>
        <translation>Vybrat režim snímání, ořez, výstupní formát a další</translation>
    </message>
    <message>
        <source>更新失败: %1</source>
        <translation>Aktualizace se nezdařila: %1</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Příprava aktualizace...</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>Máte nejnovější verzi</translation>
    </message>
    <message>
        <source>摄像头权限</source>
        <translation>Oprávnění ke kameře</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Operaci s oprávněními nelze provést. Zkuste to prosím později</translation>
    </message>
    <message>
        <source>正在等待摄像头授权…</source>
        <translation>Čekání na oprávnění ke kameře…</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Kamera je omezena systémem nebo vaší organizací</translation>
    </message>
    <message>
        <source>需要摄像头权限才能预览和拍照</source>
        <translation>Pro náhled a snímání je potřeba oprávnění ke kameře</translation>
    </message>
    <message>
        <source>允许摄像头访问</source>
        <translation>Povolit přístup ke kameře</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Otevřít nastavení systému</translation>
    </message>
    <message>
        <source>适应屏幕</source>
        <translation>Přizpůsobit obrazovce</translation>
    </message>
    <message>
        <source>删除选中项</source>
        <translation>Odstranit vybrané</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Otevřít</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Kopírovat</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Přejmenovat</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Upozornění</translation>
    </message>
    <message>
        <source>图像数据无效</source>
        <translation>Data obrázku jsou neplatná</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Chyba</translation>
    </message>
    <message>
        <source>无法创建临时文件</source>
        <translation>Nelze vytvořit dočasný soubor</translation>
    </message>
    <message>
        <source>文件不存在，无法重命名</source>
        <translation>Soubor neexistuje a nelze jej přejmenovat</translation>
    </message>
    <message>
        <source>重命名失败</source>
        <translation>Přejmenování se nezdařilo</translation>
    </message>
    <message>
        <source>同名文件已存在</source>
        <translation>Soubor s tímto názvem již existuje</translation>
    </message>
    <message>
        <source>确认删除</source>
        <translation>Potvrdit odstranění</translation>
    </message>
    <message>
        <source>确定要删除此图像吗？</source>
        <translation>Odstranit tento obrázek?</translation>
    </message>
    <message>
        <source>确定要删除选中的图像吗？</source>
        <translation>Odstranit vybraný obrázek?</translation>
    </message>
    <message>
        <source>确定要删除选中的 %1 个图像吗？</source>
        <translation>Odstranit vybrané obrázky (%1)?</translation>
    </message>
    <message>
        <source>无法打开浏览器，请手动访问帮助页面：%1</source>
        <translation>Nepodařilo se otevřít prohlížeč. Navštivte stránku nápovědy sami: %1</translation>
    </message>
    <message>
        <source>重命名失败：文件名过长，请缩短后重试</source>
        <translation>Přejmenování se nezdařilo: název je pro souborový systém příliš dlouhý; zkraťte jej a zkuste to znovu</translation>
    </message>
    <message>
        <source>无法使用此文件夹保存：%1</source>
        <translation>Tuto složku nelze použít k ukládání: %1</translation>
    </message>
</context>
<context>
    <name>ModuleSettings</name>
    <message>
        <source>单码扫描</source>
        <translation>Jeden kód</translation>
    </message>
    <message>
        <source>多码扫描</source>
        <translation>Více kódů</translation>
    </message>
    <message>
        <source>网址访问</source>
        <translation>Otevřít webovou adresu</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (obrázek)</translation>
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
        <translation>Pořadové číslo</translation>
    </message>
    <message>
        <source>日期时间</source>
        <translation>Datum a čas</translation>
    </message>
    <message>
        <source>无后缀</source>
        <translation>Bez přípony</translation>
    </message>
    <message>
        <source>条码内容</source>
        <translation>Obsah čárového kódu</translation>
    </message>
    <message>
        <source>拍照模式</source>
        <translation>Režim snímání</translation>
    </message>
    <message>
        <source>拍照间隔</source>
        <translation>Interval snímání</translation>
    </message>
    <message>
        <source>扫码模式</source>
        <translation>Režim čtení kódů</translation>
    </message>
    <message>
        <source>裁剪选择</source>
        <translation>Ořez</translation>
    </message>
    <message>
        <source>输出效果</source>
        <translation>Výstupní efekt</translation>
    </message>
    <message>
        <source>输出格式</source>
        <translation>Výstupní formát</translation>
    </message>
    <message>
        <source>命名方式</source>
        <translation>Pojmenování</translation>
    </message>
    <message>
        <source>命名前缀</source>
        <translation>Předpona názvu</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Skenovat</translation>
    </message>
    <message>
        <source>扫描单页</source>
        <translation>Jedna strana</translation>
    </message>
    <message>
        <source>扫描多页</source>
        <translation>Více stran</translation>
    </message>
    <message>
        <source>扫描证件</source>
        <translation>Průkaz totožnosti</translation>
    </message>
    <message>
        <source>正反面(左右横拼)</source>
        <translation>Přední a zadní strana (vedle sebe)</translation>
    </message>
    <message>
        <source>正反面(上下竖拼)</source>
        <translation>Přední a zadní strana (pod sebou)</translation>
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
        <translation>Režim skenování</translation>
    </message>
    <message>
        <source>识别语言</source>
        <translation>Jazyky rozpoznávání</translation>
    </message>
    <message>
        <source>手动拍照</source>
        <translation>Ručně</translation>
    </message>
    <message>
        <source>自动拍照</source>
        <translation>Automaticky</translation>
    </message>
    <message>
        <source>定时拍照</source>
        <translation>Časovaně</translation>
    </message>
    <message>
        <source>不裁剪</source>
        <translation>Bez ořezu</translation>
    </message>
    <message>
        <source>自动裁剪</source>
        <translation>Automatický ořez</translation>
    </message>
    <message>
        <source>自动裁剪(多图)</source>
        <translation>Automatický ořez (více)</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Vlastní</translation>
    </message>
    <message>
        <source>自定义(矩形)</source>
        <translation>Vlastní (obdélník)</translation>
    </message>
    <message>
        <source>原图</source>
        <translation>Originál</translation>
    </message>
    <message>
        <source>灰度</source>
        <translation>Stupně šedi</translation>
    </message>
    <message>
        <source>黑白</source>
        <translation>Černobílý</translation>
    </message>
    <message>
        <source>黑白（保留印章）</source>
        <translation>Černobílý (zachovat razítka)</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Zadejte předponu</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Spustit</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Zastavit</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Fotografie</translation>
    </message>
    <message>
        <source>单页</source>
        <translation>Jedna stránka</translation>
    </message>
    <message>
        <source>双页左翻</source>
        <translation>Dvoustrana zleva doprava</translation>
    </message>
    <message>
        <source>双页右翻</source>
        <translation>Dvoustrana zprava doleva</translation>
    </message>
    <message>
        <source>双页合并</source>
        <translation>Sloučená dvoustrana</translation>
    </message>
    <message>
        <source>自动取主页</source>
        <translation>Automaticky</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Levá stránka</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Pravá stránka</translation>
    </message>
    <message>
        <source>精细</source>
        <translation>Jemná</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standardní</translation>
    </message>
    <message>
        <source>分页模式</source>
        <translation>Režim stránek</translation>
    </message>
    <message>
        <source>单页取页</source>
        <translation>Stránka ke snímání</translation>
    </message>
    <message>
        <source>黑白质量</source>
        <translation>Černobílá kvalita</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>Zastavit nahrávání</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>Spustit nahrávání</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>Kamera není inicializována</translation>
    </message>
    <message>
        <source>命名前缀过长：文件名将超出文件系统允许的长度</source>
        <translation>Předpona názvu je příliš dlouhá: názvy souborů by přesáhly limit souborového systému</translation>
    </message>
    <message>
        <source>英语</source>
        <translation>Angličtina</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>Čínština (zjednodušená)</translation>
    </message>
    <message>
        <source>繁体中文</source>
        <translation>Čínština (tradiční)</translation>
    </message>
    <message>
        <source>日语</source>
        <translation>Japonština</translation>
    </message>
    <message>
        <source>韩语</source>
        <translation>Korejština</translation>
    </message>
    <message>
        <source>德语</source>
        <translation>Němčina</translation>
    </message>
    <message>
        <source>法语</source>
        <translation>Francouzština</translation>
    </message>
    <message>
        <source>西班牙语</source>
        <translation>Španělština</translation>
    </message>
    <message>
        <source>意大利语</source>
        <translation>Italština</translation>
    </message>
    <message>
        <source>葡萄牙语</source>
        <translation>Portugalština</translation>
    </message>
    <message>
        <source>荷兰语</source>
        <translation>Nizozemština</translation>
    </message>
    <message>
        <source>波兰语</source>
        <translation>Polština</translation>
    </message>
    <message>
        <source>瑞典语</source>
        <translation>Švédština</translation>
    </message>
    <message>
        <source>捷克语</source>
        <translation>Čeština</translation>
    </message>
    <message>
        <source>罗马尼亚语</source>
        <translation>Rumunština</translation>
    </message>
    <message>
        <source>土耳其语</source>
        <translation>Turečtina</translation>
    </message>
    <message>
        <source>俄语</source>
        <translation>Ruština</translation>
    </message>
</context>
<context>
    <name>NoticeBar</name>
    <message>
        <source>关闭</source>
        <translation>Vypnuto</translation>
    </message>
</context>
<context>
    <name>OcrProgressPanel</name>
    <message>
        <source>取消</source>
        <translation>Zrušit</translation>
    </message>
    <message>
        <source>正在取消文字识别…</source>
        <translation>Rušení rozpoznávání textu…</translation>
    </message>
    <message>
        <source>正在识别文字：第 %1 页，共 %2 页</source>
        <translation>Rozpoznává se text: stránka %1 z %2</translation>
    </message>
</context>
<context>
    <name>OutputService</name>
    <message>
        <source>此页未丢失，已保存到文件夹：%1</source>
        <translation>Stránka se neztratila: byla uložena do složky %1</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Nelze vytvořit složku: %1</translation>
    </message>
    <message>
        <source>图像为空，无法保存</source>
        <translation>Obrázek je prázdný a nelze jej uložit</translation>
    </message>
    <message>
        <source>保存路径为空</source>
        <translation>Složka pro ukládání je prázdná</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Uložení se nezdařilo: %1</translation>
    </message>
    <message>
        <source>没有要保存的图像</source>
        <translation>Není žádný obrázek k uložení</translation>
    </message>
    <message>
        <source>没有要导出的图像</source>
        <translation>Není žádný obrázek k exportu</translation>
    </message>
    <message>
        <source>无法创建 PDF: %1</source>
        <translation>Nelze vytvořit PDF: %1</translation>
    </message>
    <message>
        <source>Excel 导出失败: %1</source>
        <translation>Export do Excelu se nezdařil: %1</translation>
    </message>
    <message>
        <source>请先选择 OCR 识别语言</source>
        <translation>Nejprve vyberte jazyk OCR</translation>
    </message>
    <message>
        <source>未识别到有效文字</source>
        <translation>Nebyl rozpoznán žádný text</translation>
    </message>
    <message>
        <source>输出文件为空</source>
        <translation>Výstupní soubor je prázdný</translation>
    </message>
    <message>
        <source>识别结果与所选 OCR 语言不一致</source>
        <translation>Rozpoznaný text neodpovídá vybranému jazyku OCR</translation>
    </message>
    <message>
        <source>生成的 Word/Excel 文件无效</source>
        <translation>Zapsaný soubor Word/Excel je neplatný</translation>
    </message>
    <message>
        <source>无法读取输出文件</source>
        <translation>Nelze přečíst výstupní soubor</translation>
    </message>
    <message>
        <source>导出结果未通过校验</source>
        <translation>Exportovaný výsledek neprošel kontrolou</translation>
    </message>
    <message>
        <source>OCR 导出失败，请检查保存目录权限、磁盘空间及 OCR 是否可用</source>
        <translation>Export OCR se nezdařil. Zkontrolujte oprávnění složky pro ukládání, volné místo na disku a dostupnost OCR</translation>
    </message>
    <message>
        <source>OCR 失败：%1，未保存文件</source>
        <translation>OCR se nezdařilo: %1; žádný soubor nebyl uložen</translation>
    </message>
    <message>
        <source>OCR Word 失败：%1，未保存文件</source>
        <translation>OCR do Wordu se nezdařilo: %1; žádný soubor nebyl uložen</translation>
    </message>
    <message>
        <source>文字识别已取消，未保存文件</source>
        <translation>Rozpoznávání textu bylo zrušeno; žádný soubor nebyl uložen</translation>
    </message>
    <message>
        <source>OCR 导出失败：%1</source>
        <translation>Export OCR selhal: %1</translation>
    </message>
</context>
<context>
    <name>PhotoModule</name>
    <message>
        <source>拍照</source>
        <translation>Fotografie</translation>
    </message>
    <message>
        <source>快速拍照，支持倒计时和连续拍照</source>
        <translation>Rychlé fotografie s odpočtem a sériovým snímáním</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Zadejte předponu</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsViewModel</name>
    <message>
        <source>选择保存路径</source>
        <translation>Vybrat složku pro ukládání</translation>
    </message>
</context>
<context>
    <name>PhotoViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>Kamera není inicializována</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Nelze získat obrázek</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Uložení obrázku se nezdařilo</translation>
    </message>
    <message>
        <source>未生成有效图像</source>
        <translation>Nevznikl žádný platný obrázek</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>图片区域需要位于照片内，四角不能交叉，最多 64 个区域。</source>
        <translation>Oblasti obrázků musí ležet uvnitř fotografie, jejich rohy se nesmí křížit a může jich být nejvýše 64.</translation>
    </message>
</context>
<context>
    <name>RecordingService</name>
    <message>
        <source>已在录制中</source>
        <translation>Nahrávání již probíhá</translation>
    </message>
    <message>
        <source>无效的视频分辨率: %1x%2</source>
        <translation>Neplatné rozlišení videa: %1x%2</translation>
    </message>
    <message>
        <source>创建录制器失败</source>
        <translation>Vytvoření záznamníku se nezdařilo</translation>
    </message>
    <message>
        <source>启动录制失败</source>
        <translation>Spuštění nahrávání se nezdařilo</translation>
    </message>
</context>
<context>
    <name>ScanPedalInput</name>
    <message>
        <source>保存失败，请重试。</source>
        <translation>Uložení se nezdařilo, zkuste to znovu.</translation>
    </message>
    <message>
        <source>请只踩踏一个按键，不要同时按其他键。</source>
        <translation>Stiskněte jen jednu klávesu; nestiskněte současně jiné klávesy.</translation>
    </message>
    <message>
        <source>请前往设置→系统权限，允许脚踏板的输入监控权限后返回重试。</source>
        <translation>Přejděte do Nastavení → Systémová oprávnění, povolte sledování vstupu pro pedál a zkuste to znovu.</translation>
    </message>
</context>
<context>
    <name>ScanPedalSettingsPage</name>
    <message>
        <source>踩下</source>
        <translation>Sešlápnout</translation>
    </message>
    <message>
        <source>松开</source>
        <translation>Uvolnit</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Potvrdit</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Nožní pedál</translation>
    </message>
    <message>
        <source>绑定设备后，踩踏即可扫描。</source>
        <translation>Po spárování zařízení stačí k naskenování sešlápnout pedál.</translation>
    </message>
    <message>
        <source>设备绑定</source>
        <translation>Spárování zařízení</translation>
    </message>
    <message>
        <source>启用脚踏板</source>
        <translation>Zapnout nožní pedál</translation>
    </message>
    <message>
        <source>学习后，踩踏一次触发当前模块扫描。仅在主窗口位于前台且未处理图片时生效。</source>
        <translation>Po naučení jedno sešlápnutí spustí skenování v aktuálním modulu. Jen když je hlavní okno v popředí a nezpracovává se žádný obrázek.</translation>
    </message>
    <message>
        <source>
读取输入设备需要所在用户属于 input 组（加入后需重新登录），使用普通用户权限监听，不独占设备。请只绑定专用键盘式 HID 脚踏板；程序前台时识别踏板并过滤对应按键，后台时释放监听，踏板可能像键盘一样输入按键。普通键盘不要作为脚踏板绑定。</source>
        <translation>
Čtení vstupních zařízení vyžaduje, aby uživatel patřil do skupiny input (po přidání se znovu přihlaste). Naslouchá se s běžnými uživatelskými oprávněními a zařízení se neblokuje výhradně. Spárujte pouze vyhrazený nožní pedál HID typu klávesnice: když je program v popředí, pedál je rozpoznán a jeho klávesa filtrována; na pozadí se naslouchání uvolní a pedál může psát klávesy jako klávesnice. Běžnou klávesnici jako pedál nepárujte.</translation>
    </message>
    <message>
        <source>前往系统权限</source>
        <translation>Otevřít systémová oprávnění</translation>
    </message>
    <message>
        <source>已绑定设备</source>
        <translation>Spárované zařízení</translation>
    </message>
    <message>
        <source>触发按键</source>
        <translation>Spouštěcí klávesa</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Stav</translation>
    </message>
    <message>
        <source>此平台暂不支持脚踏板绑定</source>
        <translation>Párování nožního pedálu není na této platformě podporováno</translation>
    </message>
    <message>
        <source>输入监听不可用，请重启程序后重试</source>
        <translation>Naslouchání vstupu není k dispozici; restartujte program a zkuste to znovu</translation>
    </message>
    <message>
        <source>未绑定</source>
        <translation>Nespárováno</translation>
    </message>
    <message>
        <source>未连接，请插入设备；更换接口后可能需要重新学习</source>
        <translation>Nepřipojeno: připojte zařízení; po změně portu může být nutné pedál naučit znovu</translation>
    </message>
    <message>
        <source>设备身份不唯一，请重新学习</source>
        <translation>Identita zařízení není jednoznačná; naučte jej znovu</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Připojeno</translation>
    </message>
    <message>
        <source>已停用</source>
        <translation>Vypnuto</translation>
    </message>
    <message>
        <source>请允许输入监控，然后返回重试</source>
        <translation>Povolte sledování vstupu a zkuste to znovu</translation>
    </message>
    <message>
        <source>请先松开脚踏板，再踩踏扫描</source>
        <translation>Nejprve pedál uvolněte a potom jej ke skenování sešlápněte</translation>
    </message>
    <message>
        <source>重新学习</source>
        <translation>Naučit znovu</translation>
    </message>
    <message>
        <source>开始学习</source>
        <translation>Spustit učení</translation>
    </message>
    <message>
        <source>解除绑定</source>
        <translation>Zrušit spárování</translation>
    </message>
    <message>
        <source>学习脚踏板</source>
        <translation>Naučit nožní pedál</translation>
    </message>
    <message>
        <source>请踩下并松开脚踏板一次。学习期间不会扫描。</source>
        <translation>Jednou sešlápněte a uvolněte nožní pedál. Během učení se nic neskenuje.</translation>
    </message>
    <message>
        <source>踩下、松开、确认</source>
        <translation>Sešlápnout, uvolnit, potvrdit</translation>
    </message>
    <message>
        <source>等待踩踏</source>
        <translation>Čekání na sešlápnutí</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Zrušit</translation>
    </message>
    <message>
        <source>使用此绑定</source>
        <translation>Použít toto spárování</translation>
    </message>
    <message>
        <source>已识别</source>
        <translation>Rozpoznáno</translation>
    </message>
    <message>
        <source>设备：%1
按键：%2
请确认这是你的脚踏板。</source>
        <translation>Zařízení: %1
Klávesa: %2
Potvrďte, že jde o váš nožní pedál.</translation>
    </message>
    <message>
        <source>设备已断开，请重新踩踏。</source>
        <translation>Zařízení bylo odpojeno; sešlápněte znovu.</translation>
    </message>
    <message>
        <source>学习超时，原绑定未更改，请重试。</source>
        <translation>Časový limit učení vypršel; spárování se nezměnilo. Zkuste to znovu.</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>标准压缩</source>
        <translation>Standardní komprese</translation>
    </message>
    <message>
        <source>低压缩率</source>
        <translation>Nízká komprese</translation>
    </message>
    <message>
        <source>高压缩率</source>
        <translation>Vysoká komprese</translation>
    </message>
    <message>
        <source>保存未经裁剪、展平的拍摄原图，便于重新调整，会占用额外磁盘空间。此设置对后续扫描生效。关闭后，成功保存结果的原图将在下次扫描或退出时清理；失败、取消或尚未完整导出时仍保留。清理后无法重新调整历史书页。</source>
        <translation>Uchovává neořezané a nevyrovnané původní snímky, aby je bylo možné znovu upravit; zabírá to další místo na disku. Platí pro další skenování. Je-li vypnuto, originály úspěšně uložených výsledků se odstraní při dalším skenování nebo při ukončení; neúspěšné, zrušené nebo neúplně exportované se zachovají. Odstraněné originály již nelze znovu upravit.</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Nastavení</translation>
    </message>
    <message>
        <source>图像</source>
        <translation>Obrázek</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Nožní pedál</translation>
    </message>
    <message>
        <source>系统权限</source>
        <translation>Systémová oprávnění</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Diagnostika zařízení</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>O aplikaci</translation>
    </message>
    <message>
        <source>图像压缩选项</source>
        <translation>Komprese obrázků</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Skenování knih</translation>
    </message>
    <message>
        <source>JPG(图像)</source>
        <translation>JPG (obrázek)</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (obrázek)</translation>
    </message>
    <message>
        <source>保留书扫原图</source>
        <translation>Zachovat originály skenů knih</translation>
    </message>
    <message>
        <source>保留拍摄原图，便于重新处理，会占用额外磁盘空间。</source>
        <translation>Zachovat původní snímky pro opětovné zpracování; zabírá to další místo na disku.</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Obnovit výchozí</translation>
    </message>
</context>
<context>
    <name>SharedCameraViewModel</name>
    <message>
        <source>等待授权的设备已断开</source>
        <translation>Zařízení čekající na oprávnění bylo odpojeno</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Kamera je omezena systémem nebo vaší organizací</translation>
    </message>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>Přístup ke kameře není povolen. Povolte jej v nastavení v části „Systémová oprávnění“</translation>
    </message>
    <message>
        <source>摄像头没有画面，未保存。请检查摄像头的连接，或重新插拔摄像头。</source>
        <translation>Kamera neukazuje žádný obraz; nic nebylo uloženo. Zkontrolujte připojení kamery nebo ji odpojte a znovu připojte.</translation>
    </message>
</context>
<context>
    <name>SharedPreviewWidget</name>
    <message>
        <source>正在处理...</source>
        <translation>Zpracování...</translation>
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
        <translation>Pro živý náhled, fotografie a nahrávání</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Mikrofon</translation>
    </message>
    <message>
        <source>仅在录制声音时使用</source>
        <translation>Používá se jen při nahrávání zvuku</translation>
    </message>
    <message>
        <source>输入监控（脚踏板）</source>
        <translation>Sledování vstupu (nožní pedál)</translation>
    </message>
    <message>
        <source>用于学习脚踏板和踩踏扫描。读取输入设备需要当前用户属于 input 组；加入后需重新登录。</source>
        <translation>Pro učení nožního pedálu a skenování pedálem. Čtení vstupních zařízení vyžaduje, aby aktuální uživatel patřil do skupiny input; po přidání se znovu přihlaste.</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>Žádost o oprávnění…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Povoleno</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Dosud nevyžádáno</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Nepovoleno</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Omezeno systémem nebo organizací</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Spravováno systémem</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Nelze určit</translation>
    </message>
    <message>
        <source>请求访问</source>
        <translation>Požádat o přístup</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Otevřít nastavení systému</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Operaci s oprávněními nelze provést. Zkuste to prosím později</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>软件更新</source>
        <translation>Aktualizace softwaru</translation>
    </message>
    <message>
        <source>正在检查更新...</source>
        <translation>Hledání aktualizací...</translation>
    </message>
    <message>
        <source>稍后</source>
        <translation>Později</translation>
    </message>
    <message>
        <source>立即更新</source>
        <translation>Aktualizovat nyní</translation>
    </message>
    <message>
        <source>当前版本: v%1</source>
        <translation>Aktuální verze: v%1</translation>
    </message>
    <message>
        <source>取消更新</source>
        <translation>Zrušit aktualizaci</translation>
    </message>
    <message>
        <source>发现新版本: v%1</source>
        <translation>Nalezena nová verze: v%1</translation>
    </message>
    <message>
        <source>可以更新到新版本</source>
        <translation>Je k dispozici nová verze</translation>
    </message>
    <message>
        <source>正在下载...</source>
        <translation>Stahování...</translation>
    </message>
    <message>
        <source>正在下载... (%1 MB)</source>
        <translation>Stahování... (%1 MB)</translation>
    </message>
    <message>
        <source>正在下载... %1%</source>
        <translation>Stahování... %1%</translation>
    </message>
    <message>
        <source>更新已就绪，请重启应用</source>
        <translation>Aktualizace je připravena; restartujte aplikaci</translation>
    </message>
    <message>
        <source>已取消更新</source>
        <translation>Aktualizace zrušena</translation>
    </message>
    <message>
        <source>更新中...</source>
        <translation>Aktualizace...</translation>
    </message>
    <message>
        <source>正在应用更新...</source>
        <translation>Použití aktualizace...</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Příprava aktualizace...</translation>
    </message>
</context>
<context>
    <name>Varnel::UpdateService</name>
    <message>
        <source>准备更新失败</source>
        <translation>Příprava aktualizace se nezdařila</translation>
    </message>
    <message>
        <source>Failed to launch update helper with admin privileges</source>
        <translation>Pomocníka aktualizace se nepodařilo spustit s oprávněními správce</translation>
    </message>
</context>
<context>
    <name>WatermarkPopup</name>
    <message>
        <source>内容</source>
        <translation>Obsah</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>Písmo</translation>
    </message>
    <message>
        <source>字号</source>
        <translation>Velikost</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Barva</translation>
    </message>
    <message>
        <source>透明度</source>
        <translation>Krytí</translation>
    </message>
    <message>
        <source>样式</source>
        <translation>Styl</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Poloha</translation>
    </message>
    <message>
        <source>不透明</source>
        <translation>Neprůhledný</translation>
    </message>
    <message>
        <source>半透明</source>
        <translation>Poloprůhledný</translation>
    </message>
    <message>
        <source>水平显示</source>
        <translation>Vodorovně</translation>
    </message>
    <message>
        <source>垂直显示</source>
        <translation>Svisle</translation>
    </message>
    <message>
        <source>倾斜显示</source>
        <translation>Šikmo</translation>
    </message>
    <message>
        <source>内容填满整个页面</source>
        <translation>Obsah vyplní celou stránku</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上左边对齐</source>
        <translation>Vlevo nahoře</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上居中对齐</source>
        <translation>Nahoře uprostřed</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上右边对齐</source>
        <translation>Vpravo nahoře</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上左边对齐</source>
        <translation>Vlevo uprostřed</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上居中对齐</source>
        <translation>Uprostřed</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上右边对齐</source>
        <translation>Vpravo uprostřed</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上左边对齐</source>
        <translation>Vlevo dole</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上居中对齐</source>
        <translation>Dole uprostřed</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上右边对齐</source>
        <translation>Vpravo dole</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Obrázek</translation>
    </message>
    <message>
        <source>选择图片水印</source>
        <translation>Vybrat obrázek vodoznaku</translation>
    </message>
    <message>
        <source>无水印</source>
        <translation>Bez vodoznaku</translation>
    </message>
    <message>
        <source>添加水印</source>
        <translation>Přidat vodoznak</translation>
    </message>
    <message>
        <source>图片文件 (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>Soubory obrázků (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
</context>
<context>
    <name>WhiteboardModule</name>
    <message>
        <source>展台</source>
        <translation>Tabule</translation>
    </message>
    <message>
        <source>实时展示画面，支持批注和录制</source>
        <translation>Živý obraz s poznámkami a nahráváním</translation>
    </message>
</context>
<context>
    <name>WhiteboardViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>Kamera není inicializována</translation>
    </message>
    <message>
        <source>视图未初始化</source>
        <translation>Zobrazení není inicializováno</translation>
    </message>
    <message>
        <source>无法获取当前帧</source>
        <translation>Nelze získat aktuální snímek</translation>
    </message>
    <message>
        <source>截图合成失败</source>
        <translation>Složení snímku obrazovky se nezdařilo</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Uložení obrázku se nezdařilo</translation>
    </message>
</context>
<context>
    <name>WifiDeviceDialog</name>
    <message>
        <source>WiFi 设备管理</source>
        <translation>Zařízení Wi-Fi</translation>
    </message>
    <message>
        <source>搜索设备（路由器模式）</source>
        <translation>Hledat zařízení (režim směrovače)</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Hledat</translation>
    </message>
    <message>
        <source>添加选中</source>
        <translation>Přidat vybrané</translation>
    </message>
    <message>
        <source>手动添加</source>
        <translation>Přidat ručně</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Přidat</translation>
    </message>
    <message>
        <source>最近使用（点击填入，右键删除）</source>
        <translation>Naposledy použité (kliknutím vyplnit, pravým tlačítkem odstranit)</translation>
    </message>
    <message>
        <source>STA 配置</source>
        <translation>Nastavení STA</translation>
    </message>
    <message>
        <source>显示密码</source>
        <translation>Zobrazit heslo</translation>
    </message>
    <message>
        <source>可选，留空自动</source>
        <translation>Volitelné; prázdné pro automatické</translation>
    </message>
    <message>
        <source>密码:</source>
        <translation>Heslo:</translation>
    </message>
    <message>
        <source>静态IP:</source>
        <translation>Statická IP:</translation>
    </message>
    <message>
        <source>启用 STA</source>
        <translation>Zapnout STA</translation>
    </message>
    <message>
        <source>将设备连接至上方路由器 WiFi（STA 模式）</source>
        <translation>Připojit zařízení k Wi-Fi směrovače výše (režim STA)</translation>
    </message>
    <message>
        <source>恢复 AP 模式</source>
        <translation>Obnovit režim AP</translation>
    </message>
    <message>
        <source>清除设备 STA 配置，恢复设备热点（AP）模式</source>
        <translation>Vymazat nastavení STA zařízení a obnovit jeho režim přístupového bodu (AP)</translation>
    </message>
    <message>
        <source>历史配置（点击填入，右键移除记录）</source>
        <translation>Předchozí nastavení (kliknutím vyplnit, pravým tlačítkem odebrat záznam)</translation>
    </message>
    <message>
        <source>隐藏密码</source>
        <translation>Skrýt heslo</translation>
    </message>
    <message>
        <source>静态IP: %1</source>
        <translation>Statická IP: %1</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Odstranit</translation>
    </message>
    <message>
        <source>移除记录</source>
        <translation>Odebrat záznam</translation>
    </message>
    <message>
        <source>正在搜索局域网设备</source>
        <translation>Hledání zařízení v místní síti</translation>
    </message>
    <message>
        <source>未找到设备，请确认WIFI设备已启动或连接路由器并重试</source>
        <translation>Nebylo nalezeno žádné zařízení. Ověřte, že je zařízení Wi-Fi zapnuté nebo připojené ke směrovači, a zkuste to znovu</translation>
    </message>
</context>
<context>
    <name>OcrWorker</name>
    <message>
        <source>没有可识别的图像</source>
        <translation>Žádný obrázek k rozpoznání</translation>
    </message>
    <message>
        <source>文字识别不可用</source>
        <translation>Rozpoznávání textu není k dispozici</translation>
    </message>
    <message>
        <source>所选识别语言未安装</source>
        <translation>Vybraný jazyk rozpoznávání není nainstalován</translation>
    </message>
    <message>
        <source>文字识别失败</source>
        <translation>Rozpoznávání textu selhalo</translation>
    </message>
    <message>
        <source>图像太小，未识别到文字</source>
        <translation>Obrázek je příliš malý; nebyl rozpoznán žádný text</translation>
    </message>
    <message>
        <source>未识别到文字</source>
        <translation>Nebyl rozpoznán žádný text</translation>
    </message>
    <message>
        <source>无法写入识别结果文件，请检查保存目录权限和磁盘空间</source>
        <translation>Rozpoznaný text nelze zapsat; zkontrolujte oprávnění složky pro ukládání a volné místo</translation>
    </message>
</context>
<context>
    <name>WholeFile</name>
    <message>
        <source>保存文件夹不可写入</source>
        <translation>Do složky pro ukládání nelze zapisovat</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>Název souboru je příliš dlouhý</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>Disk je plný</translation>
    </message>
    <message>
        <source>保存文件夹不存在</source>
        <translation>Složka pro ukládání neexistuje</translation>
    </message>
    <message>
        <source>目标不是普通文件</source>
        <translation>Cíl není běžný soubor</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
</TS>
