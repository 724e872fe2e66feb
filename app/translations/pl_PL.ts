<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL" sourcelanguage="zh_CN">
<context>
    <name>AppMessageBox</name>
    <message>
        <source>取消</source>
        <translation>Anuluj</translation>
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
        <translation>Uprawnienie do kamery</translation>
    </message>
    <message>
        <source>摄像头权限未允许，是否打开系统设置？</source>
        <translation>Dostęp do kamery nie jest dozwolony. Otworzyć ustawienia systemu?</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Kamera jest ograniczona przez system lub organizację</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Nie można wykonać operacji na uprawnieniach. Spróbuj ponownie później</translation>
    </message>
</context>
<context>
    <name>BarcodeModule</name>
    <message>
        <source>条码</source>
        <translation>Kod kreskowy</translation>
    </message>
    <message>
        <source>条码扫描，支持单码/多码识别、多种输出格式</source>
        <translation>Skanowanie kodów kreskowych: jeden lub wiele kodów, różne formaty wyjściowe</translation>
    </message>
</context>
<context>
    <name>BarcodeSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Wpisz przedrostek</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Skanuj</translation>
    </message>
</context>
<context>
    <name>BarcodeViewModel</name>
    <message>
        <source>条码识别功能不可用</source>
        <translation>Rozpoznawanie kodów kreskowych jest niedostępne</translation>
    </message>
    <message>
        <source>无法获取摄像头画面</source>
        <translation>Nie można pobrać obrazu z kamery</translation>
    </message>
    <message>
        <source>未识别到条码</source>
        <translation>Nie rozpoznano kodu kreskowego</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Zapisywanie nie powiodło się: %1</translation>
    </message>
    <message>
        <source>未识别到条码或网址</source>
        <translation>Nie rozpoznano kodu kreskowego ani adresu internetowego</translation>
    </message>
    <message>
        <source>已识别：%1</source>
        <translation>Odczytano: %1</translation>
    </message>
</context>
<context>
    <name>BookGeometryDialog</name>
    <message>
        <source>边界由用户确认，请核对页边和正文是否完整。</source>
        <translation>Krawędzie zostały potwierdzone przez Ciebie; sprawdź, czy krawędzie strony i tekst są kompletne.</translation>
    </message>
    <message>
        <source>书脊应在左右页之间连续延伸，不能折返或交叉。</source>
        <translation>Grzbiet musi biec bez przerw między lewą a prawą stroną, nie może zawracać ani się krzyżować.</translation>
    </message>
    <message>
        <source>请将书脊控制点放在照片内。</source>
        <translation>Umieść punkty kontrolne grzbietu wewnątrz zdjęcia.</translation>
    </message>
    <message>
        <source>曲线越出照片或发生交叉，请调整页边弧线和书脊。</source>
        <translation>Krzywa wychodzi poza zdjęcie lub przecina inną; dostosuj krzywe krawędzi i grzbiet.</translation>
    </message>
    <message>
        <source>四角需要位于照片内，不能交叉或重叠。</source>
        <translation>Cztery narożniki muszą leżeć wewnątrz zdjęcia i nie mogą się krzyżować ani nakładać.</translation>
    </message>
    <message>
        <source>物理页边无效或不连续，请调整四角、弧线和书脊。</source>
        <translation>Krawędzie strony są nieprawidłowe lub przerwane; dostosuj narożniki, krzywe i grzbiet.</translation>
    </message>
    <message>
        <source>书页范围调整</source>
        <translation>Dostosuj zakres strony</translation>
    </message>
    <message>
        <source>拖动圆点调整四角和书脊，拖动方点调整页边，双击方点拉直该边。滚轮缩放，中键或空格加拖动平移；Ctrl+Z 撤销，Ctrl+Y 重做，Ctrl+0 适合窗口，Ctrl+R 重置范围。</source>
        <translation>Przeciągaj okrągłe punkty, aby dostosować narożniki i grzbiet, a kwadratowe, aby dostosować krawędzie; dwukrotne kliknięcie kwadratowego punktu prostuje jego krawędź. Kółko przybliża, środkowy przycisk lub Spacja z przeciąganiem przesuwa; Ctrl+Z cofnij, Ctrl+Y ponów, Ctrl+0 dopasuj do okna, Ctrl+R zresetuj zakres.</translation>
    </message>
    <message>
        <source>自动检测未通过，当前为手动参考框，请对齐实际纸张边缘。</source>
        <translation>Automatyczne wykrywanie nie powiodło się; to ręczna ramka pomocnicza. Wyrównaj ją do rzeczywistych krawędzi papieru.</translation>
    </message>
    <message>
        <source>部分书页在照片外，只能确认当前可见范围。</source>
        <translation>Część strony jest poza zdjęciem; można potwierdzić tylko widoczny zakres.</translation>
    </message>
    <message>
        <source>书页边界</source>
        <translation>Krawędzie strony</translation>
    </message>
    <message>
        <source>图片区域</source>
        <translation>Obszary obrazów</translation>
    </message>
    <message>
        <source>删除所选图片区域</source>
        <translation>Usuń zaznaczony obszar obrazu</translation>
    </message>
    <message>
        <source>恢复自动识别</source>
        <translation>Przywróć automatyczne rozpoznawanie</translation>
    </message>
    <message>
        <source>拖动方点调整页边，双击方点拉直该边</source>
        <translation>Przeciągaj kwadratowe punkty, aby dostosować krawędzie; dwukrotne kliknięcie prostuje krawędź</translation>
    </message>
    <message>
        <source>图片区域：在空白位置拖动新增框，拖动框内移动、四角缩放，Delete 删除；Ctrl+Z 撤销，Ctrl+Y 重做。</source>
        <translation>Obszary obrazów: przeciągnij w pustym miejscu, aby dodać ramkę, przeciągnij wewnątrz, aby ją przesunąć, za narożniki, aby zmienić rozmiar, Delete usuwa; Ctrl+Z cofnij, Ctrl+Y ponów.</translation>
    </message>
    <message>
        <source>取消，保留原图</source>
        <translation>Anuluj, zachowaj oryginał</translation>
    </message>
    <message>
        <source>使用这些边界</source>
        <translation>Użyj tych krawędzi</translation>
    </message>
    <message>
        <source>确认当前书页边界并处理</source>
        <translation>Potwierdź bieżące krawędzie strony i przetwórz</translation>
    </message>
</context>
<context>
    <name>BookModule</name>
    <message>
        <source>书籍</source>
        <translation>Książka</translation>
    </message>
    <message>
        <source>书籍扫描，支持分页模式</source>
        <translation>Skanowanie książek z trybami stron</translation>
    </message>
</context>
<context>
    <name>BookScanService</name>
    <message>
        <source>正在精修文字行，请稍候…</source>
        <translation>Dopracowywanie wierszy tekstu, proszę czekać…</translation>
    </message>
    <message>
        <source>正在校正书脊与页边…</source>
        <translation>Korygowanie grzbietu i krawędzi strony…</translation>
    </message>
    <message>
        <source>正在生成展平图片…</source>
        <translation>Tworzenie spłaszczonego obrazu…</translation>
    </message>
    <message>
        <source>正在生成黑白二值化图片…</source>
        <translation>Tworzenie czarno-białego obrazu…</translation>
    </message>
    <message>
        <source>正在进行书页曲面展平…</source>
        <translation>Spłaszczanie powierzchni strony…</translation>
    </message>
    <message>
        <source>正在校正文字行…</source>
        <translation>Prostowanie wierszy tekstu…</translation>
    </message>
    <message>
        <source>正在检查并修复压页手指…</source>
        <translation>Wyszukiwanie i usuwanie palców na stronie…</translation>
    </message>
    <message>
        <source>正在分析书页范围…</source>
        <translation>Analizowanie zakresu strony…</translation>
    </message>
    <message>
        <source>已完成几何校正，曲面展平未完成，请检查结果。</source>
        <translation>Geometria poprawiona, ale spłaszczanie nie zostało ukończone; sprawdź wynik.</translation>
    </message>
    <message>
        <source>已展平照片内可见书页。部分纸张超出画面，请检查页边及内容是否完整。</source>
        <translation>Widoczne strony zostały spłaszczone. Część papieru jest poza kadrem; sprawdź, czy krawędzie i treść są kompletne.</translation>
    </message>
    <message>
        <source>展平完成，请检查页边与书脊附近的内容。</source>
        <translation>Spłaszczanie zakończone; sprawdź treść przy krawędziach strony i grzbiecie.</translation>
    </message>
    <message>
        <source>书页展平完成</source>
        <translation>Spłaszczanie strony zakończone</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Przetwarzanie strony anulowane; oryginał zachowano.</translation>
    </message>
    <message>
        <source>书页处理超过时限，已停止任务并保留原图。可调整书页范围后重试。</source>
        <translation>Przetwarzanie strony trwało zbyt długo i zostało zatrzymane; oryginał zachowano. Dostosuj zakres strony i spróbuj ponownie.</translation>
    </message>
    <message>
        <source>当前页边可能裁到文字，已保留原图。请向外调整页边后重试。</source>
        <translation>Bieżące krawędzie strony mogą przycinać tekst; oryginał zachowano. Przesuń krawędzie na zewnątrz i spróbuj ponownie.</translation>
    </message>
    <message>
        <source>书页靠近照片边缘，无法确认正文是否被截断，已保留原图。请将整本书移入画面，或调整当前书页范围后重试。</source>
        <translation>Strona jest blisko krawędzi zdjęcia i nie można wykluczyć uciętego tekstu; oryginał zachowano. Umieść całą książkę w kadrze lub dostosuj zakres strony i spróbuj ponownie.</translation>
    </message>
    <message>
        <source>书页处理未完成，已保留原图。可检查并手动调整范围后重试。</source>
        <translation>Przetwarzanie strony nie zostało ukończone; oryginał zachowano. Sprawdź zakres, dostosuj go ręcznie i spróbuj ponownie.</translation>
    </message>
    <message>
        <source>图文页面请使用双页范围调整，原图已保留。</source>
        <translation>Dla stron z obrazami dostosuj zakres rozkładówki; oryginał zachowano.</translation>
    </message>
    <message>
        <source>图像为空</source>
        <translation>Obraz jest pusty</translation>
    </message>
    <message>
        <source>书扫模型不可用，原图已保留。</source>
        <translation>Modele skanowania książek są niedostępne; oryginał zachowano.</translation>
    </message>
    <message>
        <source>无法读取书页图像，原图已保留。</source>
        <translation>Nie można odczytać obrazu strony; oryginał zachowano.</translation>
    </message>
    <message>
        <source>书页处理未通过，原图已保留。请检查书页范围或版式。</source>
        <translation>Przetwarzanie strony nie przeszło kontroli; oryginał zachowano. Sprawdź zakres strony lub układ.</translation>
    </message>
    <message>
        <source>正在检测并展平书页…</source>
        <translation>Wykrywanie i spłaszczanie stron…</translation>
    </message>
    <message>
        <source>书页处理超时，原图已保留。</source>
        <translation>Przekroczono czas przetwarzania strony; oryginał zachowano.</translation>
    </message>
    <message>
        <source>书页展平完成，请检查图片区域与周围文字。</source>
        <translation>Spłaszczanie strony zakończone; sprawdź obszary obrazów i otaczający je tekst.</translation>
    </message>
    <message>
        <source>书页处理失败，已保留原图。</source>
        <translation>Przetwarzanie strony nie powiodło się; oryginał zachowano.</translation>
    </message>
</context>
<context>
    <name>BookSettingsPanel</name>
    <message>
        <source>单页只输出所选一侧书页；双页左翻按左页、右页输出；双页右翻按右页、左页输出；双页合并输出一张横向拼图。</source>
        <translation>Jedna strona zapisuje tylko wybraną stronę; rozkładówka od lewej zapisuje najpierw lewą, potem prawą; od prawej najpierw prawą, potem lewą; rozkładówka scalona zapisuje jeden poziomy obraz.</translation>
    </message>
    <message>
        <source>自动优先取完整、占主要画面的书页；两页接近时首次取左页，扫描后保持所选侧。重新选择自动可重新判断。</source>
        <translation>Automatycznie wybiera pełną stronę zajmującą większość kadru; gdy obie są podobne, najpierw lewą, a po skanowaniu zachowuje wybraną stronę. Wybierz ponownie Automatycznie, aby zdecydować od nowa.</translation>
    </message>
    <message>
        <source>正文和背景按黑白处理，检测到的红色、蓝色印章保留原色。</source>
        <translation>Tekst i tło stają się czarno-białe; wykryte czerwone i niebieskie pieczątki zachowują kolor.</translation>
    </message>
    <message>
        <source>保留更细腻的笔画边缘，图片尺寸较大。</source>
        <translation>Zachowuje drobniejsze krawędzie kresek; większe pliki.</translation>
    </message>
    <message>
        <source>图片尺寸较小，便于查看和分享。</source>
        <translation>Mniejsze pliki, łatwe do oglądania i udostępniania.</translation>
    </message>
    <message>
        <source>勾选后，文字为黑白，照片和插图保留明暗细节。取消勾选后，照片和插图也转成纯黑白。</source>
        <translation>Zaznaczone: tekst jest czarno-biały, a zdjęcia i ilustracje zachowują odcienie. Niezaznaczone: zdjęcia i ilustracje również stają się czysto czarno-białe.</translation>
    </message>
    <message>
        <source>仅修复书页空白边缘的压页手指；遮住正文、图片或印章时保留原样。</source>
        <translation>Usuwa tylko palce na pustych marginesach; palce zasłaniające tekst, obrazy lub pieczątki pozostają bez zmian.</translation>
    </message>
    <message>
        <source>切换左/右页</source>
        <translation>Przełącz lewą/prawą stronę</translation>
    </message>
    <message>
        <source>插图保留灰阶</source>
        <translation>Zachowaj odcienie w ilustracjach</translation>
    </message>
    <message>
        <source>去除压页手指</source>
        <translation>Usuń palce</translation>
    </message>
    <message>
        <source>黑白细字建议选择 PNG 或 PDF，可无损保存。JPG 会压缩文字边缘。</source>
        <translation>Dla drobnego czarno-białego tekstu wybierz PNG lub PDF, które zapisują bezstratnie. JPG kompresuje krawędzie tekstu.</translation>
    </message>
    <message>
        <source>调整当前书页范围</source>
        <translation>Dostosuj zakres bieżącej strony</translation>
    </message>
    <message>
        <source>拍下当前画面，拖动页边和书脊后处理</source>
        <translation>Rejestruje bieżący obraz; przeciągnij krawędzie strony i grzbiet, a potem przetwórz</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Eksportuj</translation>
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
        <translation>Skanuj</translation>
    </message>
    <message>
        <source>处理中…</source>
        <translation>Przetwarzanie…</translation>
    </message>
</context>
<context>
    <name>BookViewModel</name>
    <message>
        <source>当前取页：未检测到所选书页</source>
        <translation>Bieżąca strona: nie znaleziono wybranej strony</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Prawa strona</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Lewa strona</translation>
    </message>
    <message>
        <source>（手动）</source>
        <translation> (ręcznie)</translation>
    </message>
    <message>
        <source>（已保持）</source>
        <translation> (zachowana)</translation>
    </message>
    <message>
        <source>（自动）</source>
        <translation> (automatycznie)</translation>
    </message>
    <message>
        <source>当前取页：%1%2</source>
        <translation>Bieżąca strona: %1%2</translation>
    </message>
    <message>
        <source>当前取页：唯一书页</source>
        <translation>Bieżąca strona: jedyna strona</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>Kamera nie została zainicjowana</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Nie można pobrać obrazu</translation>
    </message>
    <message>
        <source>书页处理已停止：%1</source>
        <translation>Przetwarzanie strony zatrzymane: %1</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Przetwarzanie strony anulowane; oryginał zachowano.</translation>
    </message>
    <message>
        <source>处理或保存图片时发生异常。</source>
        <translation>Podczas przetwarzania lub zapisywania obrazu wystąpił błąd.</translation>
    </message>
    <message>
        <source>无法保存原图，请检查保存目录或磁盘空间。</source>
        <translation>Nie można zapisać oryginału; sprawdź folder zapisu lub wolne miejsce na dysku.</translation>
    </message>
    <message>
        <source>书页处理失败，未生成扫描结果。%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Przetwarzanie strony nie powiodło się; nie powstał żaden skan. %1
Oryginał zapisano w: %2; kliknij „Dostosuj zakres bieżącej strony”, aby przetworzyć go ręcznie.</translation>
    </message>
    <message>
        <source>检测到空白页，已跳过</source>
        <translation>Wykryto pustą stronę i pominięto ją</translation>
    </message>
    <message>
        <source>书页处理未完成：%1
原图路径：%2</source>
        <translation>Przetwarzanie strony nie zostało ukończone: %1
Oryginał: %2</translation>
    </message>
    <message>
        <source>未检测到所选书页，已保留原图。请将所选侧书页移入画面，或重新选择自动取主页。</source>
        <translation>Nie znaleziono wybranej strony; oryginał zachowano. Umieść tę stronę w kadrze lub wybierz ponownie Automatycznie.</translation>
    </message>
    <message>
        <source>双页合并所需内存不足，已保留原图。请关闭其他程序后重试。</source>
        <translation>Za mało pamięci, aby scalić rozkładówkę; oryginał zachowano. Zamknij inne programy i spróbuj ponownie.</translation>
    </message>
    <message>
        <source>当前版本未启用书页范围修正功能</source>
        <translation>Korekta zakresu strony nie jest dostępna w tej wersji</translation>
    </message>
    <message>
        <source>正在识别书页范围…</source>
        <translation>Rozpoznawanie zakresu strony…</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Zapisywanie nie powiodło się: %1</translation>
    </message>
    <message>
        <source>未检测到所选书页，请调整位置或重新选择自动取主页。</source>
        <translation>Nie znaleziono wybranej strony; dostosuj położenie lub wybierz ponownie Automatycznie.</translation>
    </message>
    <message>
        <source>无法打开书籍照片：%1</source>
        <translation>Nie można otworzyć zdjęcia książki: %1</translation>
    </message>
    <message>
        <source>已载入保存的页边和处理参数，可调整后重新生成。</source>
        <translation>Wczytano zapisane krawędzie strony i ustawienia; dostosuj je i przetwórz ponownie.</translation>
    </message>
    <message>
        <source>已取消，原图未修改</source>
        <translation>Anulowano; oryginał nie został zmieniony</translation>
    </message>
    <message>
        <source>请检查页边与书脊附近的内容。</source>
        <translation>Sprawdź marginesy strony i treść przy grzbiecie.</translation>
    </message>
    <message>
        <source>本页需要复核：%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Tę stronę trzeba sprawdzić: %1
Oryginał zapisano w: %2; kliknij „Dostosuj zakres bieżącej strony”, aby poprawić ją ręcznie.</translation>
    </message>
</context>
<context>
    <name>CacheItemWidget</name>
    <message>
        <source>左旋</source>
        <translation>Obróć w lewo</translation>
    </message>
    <message>
        <source>右旋</source>
        <translation>Obróć w prawo</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Przenieś w górę</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Przenieś w dół</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Usuń</translation>
    </message>
</context>
<context>
    <name>CacheListWidget</name>
    <message>
        <source>删除</source>
        <translation>Usuń</translation>
    </message>
    <message>
        <source>确定删除此缓存图片？</source>
        <translation>Usunąć ten obraz z pamięci podręcznej?</translation>
    </message>
</context>
<context>
    <name>CameraPropertiesDialog</name>
    <message>
        <source>亮度</source>
        <translation>Jasność</translation>
    </message>
    <message>
        <source>对比度</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>饱和度</source>
        <translation>Nasycenie</translation>
    </message>
    <message>
        <source>锐度</source>
        <translation>Ostrość</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>Wzmocnienie</translation>
    </message>
    <message>
        <source>伽马</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>色调</source>
        <translation>Odcień</translation>
    </message>
    <message>
        <source>白平衡模式</source>
        <translation>Tryb balansu bieli</translation>
    </message>
    <message>
        <source>自动白平衡</source>
        <translation>Automatyczny balans bieli</translation>
    </message>
    <message>
        <source>手动白平衡</source>
        <translation>Ręczny balans bieli</translation>
    </message>
    <message>
        <source>色温</source>
        <translation>Temperatura barwowa</translation>
    </message>
    <message>
        <source>LED 亮度</source>
        <translation>Jasność LED</translation>
    </message>
    <message>
        <source>曝光模式</source>
        <translation>Tryb ekspozycji</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automatycznie</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Ręcznie</translation>
    </message>
    <message>
        <source>曝光时间</source>
        <translation>Czas ekspozycji</translation>
    </message>
    <message>
        <source>对焦模式</source>
        <translation>Tryb ostrości</translation>
    </message>
    <message>
        <source>自动对焦 (AF)</source>
        <translation>Autofokus (AF)</translation>
    </message>
    <message>
        <source>手动对焦 (MF)</source>
        <translation>Ręczne ustawianie ostrości (MF)</translation>
    </message>
    <message>
        <source>对焦距离</source>
        <translation>Odległość ostrzenia</translation>
    </message>
    <message>
        <source>背光补偿</source>
        <translation>Kompensacja pod światło</translation>
    </message>
    <message>
        <source>电源频率</source>
        <translation>Częstotliwość sieci</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Wyłączone</translation>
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
        <translation>Powiększenie</translation>
    </message>
    <message>
        <source>光圈</source>
        <translation>Przysłona</translation>
    </message>
    <message>
        <source>水平转动</source>
        <translation>Obrót w poziomie</translation>
    </message>
    <message>
        <source>俯仰</source>
        <translation>Pochylenie</translation>
    </message>
    <message>
        <source>翻滚</source>
        <translation>Obrót</translation>
    </message>
    <message>
        <source>色彩</source>
        <translation>Kolor</translation>
    </message>
    <message>
        <source>高级</source>
        <translation>Zaawansowane</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Urządzenie</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Właściwości</translation>
    </message>
    <message>
        <source>相机属性</source>
        <translation>Właściwości kamery</translation>
    </message>
    <message>
        <source>设备已断开，无法继续调节属性</source>
        <translation>Urządzenie zostało odłączone; nie można już zmieniać jego właściwości</translation>
    </message>
    <message>
        <source>此设备不支持对焦距离调节</source>
        <translation>To urządzenie nie obsługuje regulacji odległości ostrzenia</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Przywróć domyślne</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Wył.</translation>
    </message>
    <message>
        <source>开</source>
        <translation>Wł.</translation>
    </message>
    <message>
        <source>电量</source>
        <translation>Bateria</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>Rozumiem</translation>
    </message>
    <message>
        <source>恢复默认失败，请重试</source>
        <translation>Przywracanie ustawień domyślnych nie powiodło się, spróbuj ponownie</translation>
    </message>
    <message>
        <source>部分设备属性读取失败</source>
        <translation>Nie udało się odczytać niektórych właściwości urządzenia</translation>
    </message>
    <message>
        <source>无法读取设备属性</source>
        <translation>Nie można odczytać właściwości urządzenia</translation>
    </message>
</context>
<context>
    <name>CameraService</name>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>Dostęp do kamery nie jest dozwolony. Zezwól na niego w ustawieniach, w sekcji „Uprawnienia systemowe”</translation>
    </message>
</context>
<context>
    <name>CaptureProcessor</name>
    <message>
        <source>输入图像为空</source>
        <translation>Obraz wejściowy jest pusty</translation>
    </message>
    <message>
        <source>开始处理...</source>
        <translation>Rozpoczynanie przetwarzania...</translation>
    </message>
    <message>
        <source>裁剪处理...</source>
        <translation>Kadrowanie...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>Nie można bezpiecznie poprawić krawędzi kadru. Dostosuj obszar kadrowania i spróbuj ponownie.</translation>
    </message>
    <message>
        <source>应用效果...</source>
        <translation>Stosowanie efektu...</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>Efekt obrazu nie powiódł się. Sprawdź pliki modeli i spróbuj ponownie.</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Gotowe</translation>
    </message>
    <message>
        <source>文字太淡，无法清晰转为黑白，本页已改为灰度。</source>
        <translation>Tekst jest zbyt blady na czerń i biel; ta strona została zachowana w skali szarości.</translation>
    </message>
    <message>
        <source>未找到页面边缘，已保存整个画面。</source>
        <translation>Nie znaleziono krawędzi strony; zapisano cały obraz.</translation>
    </message>
    <message>
        <source>找到的轮廓不像一页纸，已保存整个画面。</source>
        <translation>Znaleziony kontur nie wygląda jak strona; zapisano cały obraz.</translation>
    </message>
</context>
<context>
    <name>CheckableComboBox</name>
    <message>
        <source>搜索...</source>
        <translation>Szukaj...</translation>
    </message>
    <message>
        <source>请选择语言</source>
        <translation>Wybierz języki</translation>
    </message>
    <message>
        <source>已选 %1 种语言</source>
        <translation>Wybrane języki: %1</translation>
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
        <translation>Monitorowanie wejścia</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Mikrofon</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>Żądanie uprawnienia…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Dozwolone</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Jeszcze nie zażądano</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Niedozwolone</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Ograniczone przez system lub organizację</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Zarządzane przez system</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Nieustalone</translation>
    </message>
    <message>
        <source>受支持</source>
        <translation>Obsługiwane</translation>
    </message>
    <message>
        <source>已检测，无法读取 VID/PID</source>
        <translation>Wykryto, nie można odczytać VID/PID</translation>
    </message>
    <message>
        <source>其他视频设备</source>
        <translation>Inne urządzenie wideo</translation>
    </message>
    <message>
        <source>USB（已确认）</source>
        <translation>USB (potwierdzone)</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Inne</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Nieznane</translation>
    </message>
    <message>
        <source>应用：%1</source>
        <translation>Aplikacja: %1</translation>
    </message>
    <message>
        <source>操作系统：%1</source>
        <translation>System operacyjny: %1</translation>
    </message>
    <message>
        <source>内核：%1</source>
        <translation>Jądro: %1</translation>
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
        <translation>Uprawnienie %1: %2</translation>
    </message>
    <message>
        <source>未检测到连接设备</source>
        <translation>Nie wykryto podłączonych urządzeń</translation>
    </message>
    <message>
        <source>显示 %1 个，共 %2 个</source>
        <translation>Wyświetlono %1 z %2</translation>
    </message>
    <message>
        <source>共 %1 个</source>
        <translation>Łącznie: %1</translation>
    </message>
    <message>
        <source>设备枚举尚未完成</source>
        <translation>Wyliczanie urządzeń nie zostało zakończone</translation>
    </message>
    <message>
        <source>诊断接口不可用</source>
        <translation>Interfejs diagnostyczny jest niedostępny</translation>
    </message>
    <message>
        <source>设备诊断不可用，错误码：%1</source>
        <translation>Diagnostyka urządzeń niedostępna, kod błędu: %1</translation>
    </message>
    <message>
        <source>未命名设备</source>
        <translation>Urządzenie bez nazwy</translation>
    </message>
    <message>
        <source>不可用</source>
        <translation>Niedostępne</translation>
    </message>
    <message>
        <source>设备 ID 已截断</source>
        <translation>Identyfikator urządzenia skrócony</translation>
    </message>
    <message>
        <source>SDK 支持（不代表一定可打开）</source>
        <translation>Obsługiwane przez SDK (otwarcie nie jest gwarantowane)</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Diagnostyka urządzeń</translation>
    </message>
    <message>
        <source>用于检查当前系统环境和已连接的视频设备。设备接入或移除后会自动更新。</source>
        <translation>Sprawdza środowisko systemu i podłączone urządzenia wideo. Odświeża się po podłączeniu lub odłączeniu urządzeń.</translation>
    </message>
    <message>
        <source>系统摘要</source>
        <translation>Podsumowanie systemu</translation>
    </message>
    <message>
        <source>本机连接设备</source>
        <translation>Urządzenia podłączone do tego komputera</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Urządzenie</translation>
    </message>
    <message>
        <source>识别结果</source>
        <translation>Wynik</translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation>Połączenie</translation>
    </message>
    <message>
        <source>复制设备信息</source>
        <translation>Kopiuj informacje o urządzeniu</translation>
    </message>
    <message>
        <source>导出诊断包</source>
        <translation>Eksportuj pakiet diagnostyczny</translation>
    </message>
    <message>
        <source>设备信息已复制</source>
        <translation>Skopiowano informacje o urządzeniu</translation>
    </message>
    <message>
        <source>ZIP 文件 (*.zip)</source>
        <translation>Pliki ZIP (*.zip)</translation>
    </message>
    <message>
        <source>正在导出诊断包…</source>
        <translation>Eksportowanie pakietu diagnostycznego…</translation>
    </message>
    <message>
        <source>已导出至：
%1</source>
        <translation>Wyeksportowano do:
%1</translation>
    </message>
</context>
<context>
    <name>DiagnosticsService</name>
    <message>
        <source>无法创建诊断临时目录</source>
        <translation>Nie można utworzyć tymczasowego folderu diagnostycznego</translation>
    </message>
    <message>
        <source>无法写入诊断摘要</source>
        <translation>Nie można zapisać podsumowania diagnostycznego</translation>
    </message>
    <message>
        <source>无法复制诊断日志</source>
        <translation>Nie można skopiować dzienników diagnostycznych</translation>
    </message>
    <message>
        <source>无法复制崩溃文件</source>
        <translation>Nie można skopiować plików awarii</translation>
    </message>
    <message>
        <source>无法生成诊断压缩包</source>
        <translation>Nie można utworzyć archiwum diagnostycznego</translation>
    </message>
    <message>
        <source>无法写入目标文件</source>
        <translation>Nie można zapisać pliku docelowego</translation>
    </message>
    <message>
        <source>无法保存诊断压缩包</source>
        <translation>Nie można zapisać archiwum diagnostycznego</translation>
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
        <translation>Skanowanie dokumentów: automatyczne kadrowanie, wiele stron i dokumenty tożsamości</translation>
    </message>
</context>
<context>
    <name>DocumentSettingsPanel</name>
    <message>
        <source>导出</source>
        <translation>Eksportuj</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Wpisz przedrostek</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Skanuj</translation>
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
        <translation>Ręczna ostrość</translation>
    </message>
    <message>
        <source>近</source>
        <translation>Blisko</translation>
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
        <translation>Dalej</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Pomiń</translation>
    </message>
</context>
<context>
    <name>ImageProcessingService</name>
    <message>
        <source>正在旋转图像...</source>
        <translation>Obracanie obrazu...</translation>
    </message>
    <message>
        <source>图像转换失败</source>
        <translation>Konwersja obrazu nie powiodła się</translation>
    </message>
    <message>
        <source>旋转完成</source>
        <translation>Obracanie zakończone</translation>
    </message>
    <message>
        <source>正在缩放图像...</source>
        <translation>Skalowanie obrazu...</translation>
    </message>
    <message>
        <source>缩放完成</source>
        <translation>Skalowanie zakończone</translation>
    </message>
    <message>
        <source>检测完成</source>
        <translation>Wykrywanie zakończone</translation>
    </message>
    <message>
        <source>正在检测文档边缘...</source>
        <translation>Wykrywanie krawędzi dokumentu...</translation>
    </message>
    <message>
        <source>正在检测多个区域...</source>
        <translation>Wykrywanie wielu obszarów...</translation>
    </message>
    <message>
        <source>正在裁剪图像...</source>
        <translation>Kadrowanie obrazu...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>Nie można bezpiecznie poprawić krawędzi kadru. Dostosuj obszar kadrowania i spróbuj ponownie.</translation>
    </message>
    <message>
        <source>裁剪完成</source>
        <translation>Kadrowanie zakończone</translation>
    </message>
    <message>
        <source>正在转换灰度...</source>
        <translation>Konwersja do skali szarości...</translation>
    </message>
    <message>
        <source>灰度转换完成</source>
        <translation>Konwersja do skali szarości zakończona</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>Efekt obrazu nie powiódł się. Sprawdź pliki modeli i spróbuj ponownie.</translation>
    </message>
    <message>
        <source>正在添加水印...</source>
        <translation>Dodawanie znaku wodnego...</translation>
    </message>
    <message>
        <source>水印添加完成</source>
        <translation>Dodano znak wodny</translation>
    </message>
    <message>
        <source>输入图像为空</source>
        <translation>Obraz wejściowy jest pusty</translation>
    </message>
    <message>
        <source>正在旋转...</source>
        <translation>Obracanie...</translation>
    </message>
    <message>
        <source>正在裁剪...</source>
        <translation>Kadrowanie...</translation>
    </message>
    <message>
        <source>正在自动裁剪...</source>
        <translation>Automatyczne kadrowanie...</translation>
    </message>
    <message>
        <source>正在应用效果...</source>
        <translation>Stosowanie efektu...</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Gotowe</translation>
    </message>
    <message>
        <source>无效的图像或路径</source>
        <translation>Nieprawidłowy obraz lub ścieżka</translation>
    </message>
    <message>
        <source>正在保存图像...</source>
        <translation>Zapisywanie obrazu...</translation>
    </message>
    <message>
        <source>保存失败，错误码: %1</source>
        <translation>Zapisywanie nie powiodło się, kod błędu: %1</translation>
    </message>
    <message>
        <source>保存完成</source>
        <translation>Zapisano</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择保存路径</source>
        <translation>Wybierz folder zapisu</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Nie można utworzyć folderu: %1</translation>
    </message>
    <message>
        <source>没有可以打开此文件的程序：%1</source>
        <translation>Żaden program nie może otworzyć tego pliku: %1</translation>
    </message>
    <message>
        <source>没有可以打开文件夹的程序：%1</source>
        <translation>Żaden program nie może otworzyć folderu: %1</translation>
    </message>
    <message>
        <source>正在导出：等待导出完成，还是取消导出并退出？</source>
        <translation>Trwa eksport: poczekać na jego zakończenie czy anulować go i zakończyć?</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>Czekaj</translation>
    </message>
    <message>
        <source>取消并退出</source>
        <translation>Anuluj i zakończ</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Pomoc</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Język</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Ustawienia</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Sprawdź aktualizacje</translation>
    </message>
    <message>
        <source>偏好设置</source>
        <translation>Preferencje</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>Motyw</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Jasny</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>Ciemny</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Eksportuj</translation>
    </message>
    <message>
        <source>日志与诊断</source>
        <translation>Dzienniki i diagnostyka</translation>
    </message>
    <message>
        <source>在线帮助</source>
        <translation>Pomoc online</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Zdjęcie</translation>
    </message>
    <message>
        <source>文档</source>
        <translation>Dokument</translation>
    </message>
    <message>
        <source>条码</source>
        <translation>Kod kreskowy</translation>
    </message>
    <message>
        <source>展台</source>
        <translation>Tablica</translation>
    </message>
    <message>
        <source>书籍</source>
        <translation>Książka</translation>
    </message>
    <message>
        <source>设备选择</source>
        <translation>Urządzenie</translation>
    </message>
    <message>
        <source>WiFi 设备</source>
        <translation>Urządzenia Wi-Fi</translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>Rozdzielczość</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Wybierz</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Przeglądaj</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Skanowanie książek</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Nieznane</translation>
    </message>
    <message>
        <source>%1模块设置
(开发中...)</source>
        <translation>Ustawienia modułu %1
(w przygotowaniu...)</translation>
    </message>
    <message>
        <source>删除选中</source>
        <translation>Usuń zaznaczone</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Zaznacz wszystko</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Usuń</translation>
    </message>
    <message>
        <source>确定删除选中的缓存图片？</source>
        <translation>Usunąć zaznaczone obrazy z pamięci podręcznej?</translation>
    </message>
    <message>
        <source>取消全选</source>
        <translation>Odznacz wszystko</translation>
    </message>
    <message>
        <source>退出全屏</source>
        <translation>Zamknij pełny ekran</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Pełny ekran</translation>
    </message>
    <message>
        <source>水印</source>
        <translation>Znak wodny</translation>
    </message>
    <message>
        <source>对焦</source>
        <translation>Ostrość</translation>
    </message>
    <message>
        <source>左旋转</source>
        <translation>Obróć w lewo</translation>
    </message>
    <message>
        <source>右旋转</source>
        <translation>Obróć w prawo</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Pomniejsz</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Powiększ</translation>
    </message>
    <message>
        <source>1:1 显示</source>
        <translation>Rozmiar rzeczywisty</translation>
    </message>
    <message>
        <source>冻结</source>
        <translation>Zatrzymaj obraz</translation>
    </message>
    <message>
        <source>画笔大小</source>
        <translation>Rozmiar pędzla</translation>
    </message>
    <message>
        <source>颜色选择</source>
        <translation>Kolor</translation>
    </message>
    <message>
        <source>选择颜色</source>
        <translation>Wybierz kolor</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Przesuń</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Prostokąt</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Linia</translation>
    </message>
    <message>
        <source>箭头</source>
        <translation>Strzałka</translation>
    </message>
    <message>
        <source>铅笔</source>
        <translation>Ołówek</translation>
    </message>
    <message>
        <source>文本输入</source>
        <translation>Tekst</translation>
    </message>
    <message>
        <source>橡皮擦</source>
        <translation>Gumka</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Wyczyść</translation>
    </message>
    <message>
        <source>正在检测设备...
若长时间没有反应，请更换USB接口或重启设备</source>
        <translation>Wykrywanie urządzeń...
Jeśli długo nic się nie dzieje, użyj innego portu USB lub uruchom urządzenie ponownie</translation>
    </message>
    <message>
        <source>未检测到设备
请连接高拍仪或检查USB连接</source>
        <translation>Nie wykryto urządzenia
Podłącz kamerę do dokumentów lub sprawdź połączenie USB</translation>
    </message>
    <message>
        <source>设备已断开连接
请重新连接设备</source>
        <translation>Urządzenie zostało odłączone
Podłącz je ponownie</translation>
    </message>
    <message>
        <source>WiFi 设备已连接：%1</source>
        <translation>Połączono urządzenie Wi-Fi: %1</translation>
    </message>
    <message>
        <source>设备已连接：%1</source>
        <translation>Połączono urządzenie: %1</translation>
    </message>
    <message>
        <source>WiFi 设备已断开：%1</source>
        <translation>Odłączono urządzenie Wi-Fi: %1</translation>
    </message>
    <message>
        <source>设备已断开：%1</source>
        <translation>Odłączono urządzenie: %1</translation>
    </message>
    <message>
        <source>新手引导</source>
        <translation>Przewodnik</translation>
    </message>
    <message>
        <source>拍摄文件保存成图片JPG、PNG或BMP格式</source>
        <translation>Rób zdjęcia i zapisuj je jako obrazy JPG, PNG lub BMP</translation>
    </message>
    <message>
        <source>扫描拍摄文档，保存成图片或文档PDF格式</source>
        <translation>Skanuj dokumenty i zapisuj je jako obrazy lub dokumenty PDF</translation>
    </message>
    <message>
        <source>条码识别，按设定选项保存成图片或导出条码内容</source>
        <translation>Rozpoznawaj kody kreskowe; zapisuj obrazy lub eksportuj zawartość kodów zgodnie z ustawieniami</translation>
    </message>
    <message>
        <source>实时查看预览，白板标注绘图，保存标注图片</source>
        <translation>Pokazuj obraz na żywo, rób na nim notatki jak na tablicy i zapisuj obraz z adnotacjami</translation>
    </message>
    <message>
        <source>扫描书籍，按照设定选项保存成图片或文档</source>
        <translation>Skanuj książki i zapisuj je jako obrazy lub dokumenty zgodnie z ustawieniami</translation>
    </message>
    <message>
        <source>新手引导，打开新手引导提示</source>
        <translation>Przewodnik: pokaż tę prezentację okna</translation>
    </message>
    <message>
        <source>切换软件语言</source>
        <translation>Zmień język aplikacji</translation>
    </message>
    <message>
        <source>配置软件，导出软件配置和日志</source>
        <translation>Skonfiguruj aplikację, eksportuj jej ustawienia i dzienniki</translation>
    </message>
    <message>
        <source>选择主设备，切换设备分辨率，设置设备画面效果</source>
        <translation>Wybierz kamerę, jej rozdzielczość i ustawienia obrazu</translation>
    </message>
    <message>
        <source>选择对预览图像进行旋转、放大、缩小等工具</source>
        <translation>Obracaj, powiększaj lub pomniejszaj podgląd i więcej</translation>
    </message>
    <message>
        <source>选择拍照模式、剪切模式、输出格式等操作</source>
        <translation>Wybierz tryb przechwytywania, kadrowanie, format wyjściowy i więcej</translation>
    </message>
    <message>
        <source>更新失败: %1</source>
        <translation>Aktualizacja nie powiodła się: %1</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Przygotowywanie aktualizacji...</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>Masz najnowszą wersję</translation>
    </message>
    <message>
        <source>摄像头权限</source>
        <translation>Uprawnienie do kamery</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Nie można wykonać operacji na uprawnieniach. Spróbuj ponownie później</translation>
    </message>
    <message>
        <source>正在等待摄像头授权…</source>
        <translation>Oczekiwanie na uprawnienie do kamery…</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Kamera jest ograniczona przez system lub organizację</translation>
    </message>
    <message>
        <source>需要摄像头权限才能预览和拍照</source>
        <translation>Podgląd i przechwytywanie wymagają uprawnienia do kamery</translation>
    </message>
    <message>
        <source>允许摄像头访问</source>
        <translation>Zezwól na dostęp do kamery</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Otwórz ustawienia systemu</translation>
    </message>
    <message>
        <source>适应屏幕</source>
        <translation>Dopasuj do ekranu</translation>
    </message>
    <message>
        <source>删除选中项</source>
        <translation>Usuń zaznaczone</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Otwórz</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Kopiuj</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Zmień nazwę</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Informacja</translation>
    </message>
    <message>
        <source>图像数据无效</source>
        <translation>Dane obrazu są nieprawidłowe</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Błąd</translation>
    </message>
    <message>
        <source>无法创建临时文件</source>
        <translation>Nie można utworzyć pliku tymczasowego</translation>
    </message>
    <message>
        <source>文件不存在，无法重命名</source>
        <translation>Plik nie istnieje i nie można zmienić jego nazwy</translation>
    </message>
    <message>
        <source>重命名失败</source>
        <translation>Zmiana nazwy nie powiodła się</translation>
    </message>
    <message>
        <source>同名文件已存在</source>
        <translation>Plik o tej nazwie już istnieje</translation>
    </message>
    <message>
        <source>确认删除</source>
        <translation>Potwierdź usunięcie</translation>
    </message>
    <message>
        <source>确定要删除此图像吗？</source>
        <translation>Usunąć ten obraz?</translation>
    </message>
    <message>
        <source>确定要删除选中的图像吗？</source>
        <translation>Usunąć zaznaczony obraz?</translation>
    </message>
    <message>
        <source>确定要删除选中的 %1 个图像吗？</source>
        <translation>Usunąć zaznaczone obrazy (%1)?</translation>
    </message>
    <message>
        <source>无法打开浏览器，请手动访问帮助页面：%1</source>
        <translation>Nie udało się otworzyć przeglądarki. Otwórz stronę pomocy samodzielnie: %1</translation>
    </message>
    <message>
        <source>重命名失败：文件名过长，请缩短后重试</source>
        <translation>Zmiana nazwy nie powiodła się: nazwa jest za długa dla systemu plików; skróć ją i spróbuj ponownie</translation>
    </message>
    <message>
        <source>无法使用此文件夹保存：%1</source>
        <translation>Tego folderu nie można użyć do zapisu: %1</translation>
    </message>
</context>
<context>
    <name>ModuleSettings</name>
    <message>
        <source>单码扫描</source>
        <translation>Jeden kod</translation>
    </message>
    <message>
        <source>多码扫描</source>
        <translation>Wiele kodów</translation>
    </message>
    <message>
        <source>网址访问</source>
        <translation>Otwórz adres internetowy</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (obraz)</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Tekst</translation>
    </message>
    <message>
        <source>Text+JPG</source>
        <translation>Tekst+JPG</translation>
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
        <translation>Numer kolejny</translation>
    </message>
    <message>
        <source>日期时间</source>
        <translation>Data i godzina</translation>
    </message>
    <message>
        <source>无后缀</source>
        <translation>Bez przyrostka</translation>
    </message>
    <message>
        <source>条码内容</source>
        <translation>Zawartość kodu</translation>
    </message>
    <message>
        <source>拍照模式</source>
        <translation>Tryb przechwytywania</translation>
    </message>
    <message>
        <source>拍照间隔</source>
        <translation>Odstęp przechwytywania</translation>
    </message>
    <message>
        <source>扫码模式</source>
        <translation>Tryb skanowania kodów</translation>
    </message>
    <message>
        <source>裁剪选择</source>
        <translation>Kadrowanie</translation>
    </message>
    <message>
        <source>输出效果</source>
        <translation>Efekt wyjściowy</translation>
    </message>
    <message>
        <source>输出格式</source>
        <translation>Format wyjściowy</translation>
    </message>
    <message>
        <source>命名方式</source>
        <translation>Nazewnictwo</translation>
    </message>
    <message>
        <source>命名前缀</source>
        <translation>Przedrostek nazwy</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Skanuj</translation>
    </message>
    <message>
        <source>扫描单页</source>
        <translation>Jedna strona</translation>
    </message>
    <message>
        <source>扫描多页</source>
        <translation>Wiele stron</translation>
    </message>
    <message>
        <source>扫描证件</source>
        <translation>Dokument tożsamości</translation>
    </message>
    <message>
        <source>正反面(左右横拼)</source>
        <translation>Przód i tył (obok siebie)</translation>
    </message>
    <message>
        <source>正反面(上下竖拼)</source>
        <translation>Przód i tył (jeden pod drugim)</translation>
    </message>
    <message>
        <source>Text(OCR)</source>
        <translation>Tekst (OCR)</translation>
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
        <translation>Tryb skanowania</translation>
    </message>
    <message>
        <source>识别语言</source>
        <translation>Języki rozpoznawania</translation>
    </message>
    <message>
        <source>手动拍照</source>
        <translation>Ręcznie</translation>
    </message>
    <message>
        <source>自动拍照</source>
        <translation>Automatycznie</translation>
    </message>
    <message>
        <source>定时拍照</source>
        <translation>Z interwałem</translation>
    </message>
    <message>
        <source>不裁剪</source>
        <translation>Bez kadrowania</translation>
    </message>
    <message>
        <source>自动裁剪</source>
        <translation>Automatyczne kadrowanie</translation>
    </message>
    <message>
        <source>自动裁剪(多图)</source>
        <translation>Automatyczne kadrowanie (wiele)</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Niestandardowe</translation>
    </message>
    <message>
        <source>自定义(矩形)</source>
        <translation>Niestandardowe (prostokąt)</translation>
    </message>
    <message>
        <source>原图</source>
        <translation>Oryginał</translation>
    </message>
    <message>
        <source>灰度</source>
        <translation>Skala szarości</translation>
    </message>
    <message>
        <source>黑白</source>
        <translation>Czarno-białe</translation>
    </message>
    <message>
        <source>黑白（保留印章）</source>
        <translation>Czarno-białe (zachowaj pieczątki)</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Wpisz przedrostek</translation>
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
        <translation>Zdjęcie</translation>
    </message>
    <message>
        <source>单页</source>
        <translation>Jedna strona</translation>
    </message>
    <message>
        <source>双页左翻</source>
        <translation>Rozkładówka, od lewej do prawej</translation>
    </message>
    <message>
        <source>双页右翻</source>
        <translation>Rozkładówka, od prawej do lewej</translation>
    </message>
    <message>
        <source>双页合并</source>
        <translation>Rozkładówka scalona</translation>
    </message>
    <message>
        <source>自动取主页</source>
        <translation>Automatycznie</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Lewa strona</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Prawa strona</translation>
    </message>
    <message>
        <source>精细</source>
        <translation>Dokładna</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standardowa</translation>
    </message>
    <message>
        <source>分页模式</source>
        <translation>Tryb stron</translation>
    </message>
    <message>
        <source>单页取页</source>
        <translation>Strona do pobrania</translation>
    </message>
    <message>
        <source>黑白质量</source>
        <translation>Jakość czarno-biała</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>Zatrzymaj nagrywanie</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>Rozpocznij nagrywanie</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>Kamera nie została zainicjowana</translation>
    </message>
    <message>
        <source>命名前缀过长：文件名将超出文件系统允许的长度</source>
        <translation>Prefiks nazwy jest za długi: nazwy plików przekroczyłyby limit systemu plików</translation>
    </message>
    <message>
        <source>英语</source>
        <translation>Angielski</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>Chiński uproszczony</translation>
    </message>
    <message>
        <source>繁体中文</source>
        <translation>Chiński tradycyjny</translation>
    </message>
    <message>
        <source>日语</source>
        <translation>Japoński</translation>
    </message>
    <message>
        <source>韩语</source>
        <translation>Koreański</translation>
    </message>
    <message>
        <source>德语</source>
        <translation>Niemiecki</translation>
    </message>
    <message>
        <source>法语</source>
        <translation>Francuski</translation>
    </message>
    <message>
        <source>西班牙语</source>
        <translation>Hiszpański</translation>
    </message>
    <message>
        <source>意大利语</source>
        <translation>Włoski</translation>
    </message>
    <message>
        <source>葡萄牙语</source>
        <translation>Portugalski</translation>
    </message>
    <message>
        <source>荷兰语</source>
        <translation>Niderlandzki</translation>
    </message>
    <message>
        <source>波兰语</source>
        <translation>Polski</translation>
    </message>
    <message>
        <source>瑞典语</source>
        <translation>Szwedzki</translation>
    </message>
    <message>
        <source>捷克语</source>
        <translation>Czeski</translation>
    </message>
    <message>
        <source>罗马尼亚语</source>
        <translation>Rumuński</translation>
    </message>
    <message>
        <source>土耳其语</source>
        <translation>Turecki</translation>
    </message>
    <message>
        <source>俄语</source>
        <translation>Rosyjski</translation>
    </message>
</context>
<context>
    <name>NoticeBar</name>
    <message>
        <source>关闭</source>
        <translation>Wyłączone</translation>
    </message>
</context>
<context>
    <name>OcrProgressPanel</name>
    <message>
        <source>取消</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>正在取消文字识别…</source>
        <translation>Anulowanie rozpoznawania tekstu…</translation>
    </message>
    <message>
        <source>正在识别文字：第 %1 页，共 %2 页</source>
        <translation>Rozpoznawanie tekstu: strona %1 z %2</translation>
    </message>
</context>
<context>
    <name>OutputService</name>
    <message>
        <source>此页未丢失，已保存到文件夹：%1</source>
        <translation>Strona nie została utracona: zachowano ją w folderze %1</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Nie można utworzyć folderu: %1</translation>
    </message>
    <message>
        <source>图像为空，无法保存</source>
        <translation>Obraz jest pusty i nie można go zapisać</translation>
    </message>
    <message>
        <source>保存路径为空</source>
        <translation>Folder zapisu jest pusty</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Zapisywanie nie powiodło się: %1</translation>
    </message>
    <message>
        <source>没有要保存的图像</source>
        <translation>Brak obrazu do zapisania</translation>
    </message>
    <message>
        <source>没有要导出的图像</source>
        <translation>Brak obrazu do wyeksportowania</translation>
    </message>
    <message>
        <source>无法创建 PDF: %1</source>
        <translation>Nie można utworzyć pliku PDF: %1</translation>
    </message>
    <message>
        <source>Excel 导出失败: %1</source>
        <translation>Eksport do Excela nie powiódł się: %1</translation>
    </message>
    <message>
        <source>请先选择 OCR 识别语言</source>
        <translation>Najpierw wybierz język OCR</translation>
    </message>
    <message>
        <source>未识别到有效文字</source>
        <translation>Nie rozpoznano tekstu</translation>
    </message>
    <message>
        <source>输出文件为空</source>
        <translation>Plik wyjściowy jest pusty</translation>
    </message>
    <message>
        <source>识别结果与所选 OCR 语言不一致</source>
        <translation>Rozpoznany tekst nie pasuje do wybranego języka OCR</translation>
    </message>
    <message>
        <source>生成的 Word/Excel 文件无效</source>
        <translation>Zapisany plik Word/Excel jest nieprawidłowy</translation>
    </message>
    <message>
        <source>无法读取输出文件</source>
        <translation>Nie można odczytać pliku wyjściowego</translation>
    </message>
    <message>
        <source>导出结果未通过校验</source>
        <translation>Wyeksportowany wynik nie przeszedł kontroli</translation>
    </message>
    <message>
        <source>OCR 导出失败，请检查保存目录权限、磁盘空间及 OCR 是否可用</source>
        <translation>Eksport OCR nie powiódł się. Sprawdź uprawnienia folderu zapisu, wolne miejsce na dysku i dostępność OCR</translation>
    </message>
    <message>
        <source>OCR 失败：%1，未保存文件</source>
        <translation>OCR nie powiodło się: %1; nie zapisano pliku</translation>
    </message>
    <message>
        <source>OCR Word 失败：%1，未保存文件</source>
        <translation>OCR do Worda nie powiodło się: %1; nie zapisano pliku</translation>
    </message>
    <message>
        <source>文字识别已取消，未保存文件</source>
        <translation>Rozpoznawanie tekstu anulowano; nie zapisano pliku</translation>
    </message>
    <message>
        <source>OCR 导出失败：%1</source>
        <translation>Eksport OCR nie powiódł się: %1</translation>
    </message>
</context>
<context>
    <name>PhotoModule</name>
    <message>
        <source>拍照</source>
        <translation>Zdjęcie</translation>
    </message>
    <message>
        <source>快速拍照，支持倒计时和连续拍照</source>
        <translation>Szybkie zdjęcia z odliczaniem i zdjęciami seryjnymi</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Wpisz przedrostek</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsViewModel</name>
    <message>
        <source>选择保存路径</source>
        <translation>Wybierz folder zapisu</translation>
    </message>
</context>
<context>
    <name>PhotoViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>Kamera nie została zainicjowana</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Nie można pobrać obrazu</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Zapisywanie obrazu nie powiodło się</translation>
    </message>
    <message>
        <source>未生成有效图像</source>
        <translation>Nie powstał prawidłowy obraz</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>图片区域需要位于照片内，四角不能交叉，最多 64 个区域。</source>
        <translation>Obszary obrazów muszą leżeć wewnątrz zdjęcia, ich narożniki nie mogą się krzyżować, a obszarów może być najwyżej 64.</translation>
    </message>
</context>
<context>
    <name>RecordingService</name>
    <message>
        <source>已在录制中</source>
        <translation>Nagrywanie już trwa</translation>
    </message>
    <message>
        <source>无效的视频分辨率: %1x%2</source>
        <translation>Nieprawidłowa rozdzielczość wideo: %1x%2</translation>
    </message>
    <message>
        <source>创建录制器失败</source>
        <translation>Nie udało się utworzyć rejestratora</translation>
    </message>
    <message>
        <source>启动录制失败</source>
        <translation>Nie udało się rozpocząć nagrywania</translation>
    </message>
</context>
<context>
    <name>ScanPedalInput</name>
    <message>
        <source>保存失败，请重试。</source>
        <translation>Zapisywanie nie powiodło się, spróbuj ponownie.</translation>
    </message>
    <message>
        <source>请只踩踏一个按键，不要同时按其他键。</source>
        <translation>Naciśnij tylko jeden klawisz; nie naciskaj jednocześnie innych klawiszy.</translation>
    </message>
    <message>
        <source>请前往设置→系统权限，允许脚踏板的输入监控权限后返回重试。</source>
        <translation>Przejdź do Ustawienia → Uprawnienia systemowe, zezwól na monitorowanie wejścia dla pedału i spróbuj ponownie.</translation>
    </message>
</context>
<context>
    <name>ScanPedalSettingsPage</name>
    <message>
        <source>踩下</source>
        <translation>Naciśnij</translation>
    </message>
    <message>
        <source>松开</source>
        <translation>Zwolnij</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Potwierdź</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Pedał</translation>
    </message>
    <message>
        <source>绑定设备后，踩踏即可扫描。</source>
        <translation>Po powiązaniu urządzenia naciśnięcie pedału uruchamia skanowanie.</translation>
    </message>
    <message>
        <source>设备绑定</source>
        <translation>Powiązanie urządzenia</translation>
    </message>
    <message>
        <source>启用脚踏板</source>
        <translation>Włącz pedał</translation>
    </message>
    <message>
        <source>学习后，踩踏一次触发当前模块扫描。仅在主窗口位于前台且未处理图片时生效。</source>
        <translation>Po nauczeniu jedno naciśnięcie skanuje w bieżącym module. Tylko gdy okno główne jest na pierwszym planie i żaden obraz nie jest przetwarzany.</translation>
    </message>
    <message>
        <source>
读取输入设备需要所在用户属于 input 组（加入后需重新登录），使用普通用户权限监听，不独占设备。请只绑定专用键盘式 HID 脚踏板；程序前台时识别踏板并过滤对应按键，后台时释放监听，踏板可能像键盘一样输入按键。普通键盘不要作为脚踏板绑定。</source>
        <translation>
Odczyt urządzeń wejściowych wymaga, aby użytkownik należał do grupy input (po dodaniu zaloguj się ponownie). Nasłuch działa ze zwykłymi uprawnieniami użytkownika i nie przejmuje urządzenia na wyłączność. Powiąż tylko dedykowany pedał HID typu klawiatura: gdy program jest na pierwszym planie, pedał jest rozpoznawany, a jego klawisz filtrowany; w tle nasłuch jest zwalniany i pedał może wpisywać klawisze jak klawiatura. Nie wiąż zwykłej klawiatury jako pedału.</translation>
    </message>
    <message>
        <source>前往系统权限</source>
        <translation>Otwórz uprawnienia systemowe</translation>
    </message>
    <message>
        <source>已绑定设备</source>
        <translation>Powiązane urządzenie</translation>
    </message>
    <message>
        <source>触发按键</source>
        <translation>Klawisz wyzwalający</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Stan</translation>
    </message>
    <message>
        <source>此平台暂不支持脚踏板绑定</source>
        <translation>Powiązanie pedału nie jest obsługiwane na tej platformie</translation>
    </message>
    <message>
        <source>输入监听不可用，请重启程序后重试</source>
        <translation>Nasłuch wejścia jest niedostępny; uruchom program ponownie i spróbuj jeszcze raz</translation>
    </message>
    <message>
        <source>未绑定</source>
        <translation>Niepowiązany</translation>
    </message>
    <message>
        <source>未连接，请插入设备；更换接口后可能需要重新学习</source>
        <translation>Niepołączony: podłącz urządzenie; po zmianie portu może być konieczne ponowne nauczenie</translation>
    </message>
    <message>
        <source>设备身份不唯一，请重新学习</source>
        <translation>Tożsamość urządzenia nie jest jednoznaczna; naucz ponownie</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Połączony</translation>
    </message>
    <message>
        <source>已停用</source>
        <translation>Wyłączony</translation>
    </message>
    <message>
        <source>请允许输入监控，然后返回重试</source>
        <translation>Zezwól na monitorowanie wejścia, a następnie spróbuj ponownie</translation>
    </message>
    <message>
        <source>请先松开脚踏板，再踩踏扫描</source>
        <translation>Najpierw zwolnij pedał, a potem naciśnij go, aby skanować</translation>
    </message>
    <message>
        <source>重新学习</source>
        <translation>Naucz ponownie</translation>
    </message>
    <message>
        <source>开始学习</source>
        <translation>Rozpocznij naukę</translation>
    </message>
    <message>
        <source>解除绑定</source>
        <translation>Usuń powiązanie</translation>
    </message>
    <message>
        <source>学习脚踏板</source>
        <translation>Nauka pedału</translation>
    </message>
    <message>
        <source>请踩下并松开脚踏板一次。学习期间不会扫描。</source>
        <translation>Naciśnij i zwolnij pedał jeden raz. Podczas nauki nic nie jest skanowane.</translation>
    </message>
    <message>
        <source>踩下、松开、确认</source>
        <translation>Naciśnij, zwolnij, potwierdź</translation>
    </message>
    <message>
        <source>等待踩踏</source>
        <translation>Oczekiwanie na naciśnięcie</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>使用此绑定</source>
        <translation>Użyj tego powiązania</translation>
    </message>
    <message>
        <source>已识别</source>
        <translation>Rozpoznano</translation>
    </message>
    <message>
        <source>设备：%1
按键：%2
请确认这是你的脚踏板。</source>
        <translation>Urządzenie: %1
Klawisz: %2
Potwierdź, że to Twój pedał.</translation>
    </message>
    <message>
        <source>设备已断开，请重新踩踏。</source>
        <translation>Urządzenie zostało odłączone; naciśnij ponownie.</translation>
    </message>
    <message>
        <source>学习超时，原绑定未更改，请重试。</source>
        <translation>Przekroczono czas nauki; powiązanie nie zostało zmienione. Spróbuj ponownie.</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>标准压缩</source>
        <translation>Kompresja standardowa</translation>
    </message>
    <message>
        <source>低压缩率</source>
        <translation>Niska kompresja</translation>
    </message>
    <message>
        <source>高压缩率</source>
        <translation>Wysoka kompresja</translation>
    </message>
    <message>
        <source>保存未经裁剪、展平的拍摄原图，便于重新调整，会占用额外磁盘空间。此设置对后续扫描生效。关闭后，成功保存结果的原图将在下次扫描或退出时清理；失败、取消或尚未完整导出时仍保留。清理后无法重新调整历史书页。</source>
        <translation>Zachowuje oryginalne, niekadrowane i niespłaszczone zdjęcia, aby można je było ponownie dostosować; zajmuje to dodatkowe miejsce na dysku. Dotyczy kolejnych skanów. Po wyłączeniu oryginały pomyślnie zapisanych wyników są usuwane przy następnym skanowaniu lub przy zamknięciu; nieudane, anulowane lub niekompletnie wyeksportowane są zachowywane. Usuniętych oryginałów nie można ponownie dostosować.</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Ustawienia</translation>
    </message>
    <message>
        <source>图像</source>
        <translation>Obraz</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Pedał</translation>
    </message>
    <message>
        <source>系统权限</source>
        <translation>Uprawnienia systemowe</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Diagnostyka urządzeń</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>O programie</translation>
    </message>
    <message>
        <source>图像压缩选项</source>
        <translation>Kompresja obrazów</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Skanowanie książek</translation>
    </message>
    <message>
        <source>JPG(图像)</source>
        <translation>JPG (obraz)</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (obraz)</translation>
    </message>
    <message>
        <source>保留书扫原图</source>
        <translation>Zachowaj oryginały skanów książek</translation>
    </message>
    <message>
        <source>保留拍摄原图，便于重新处理，会占用额外磁盘空间。</source>
        <translation>Zachowaj oryginalne zdjęcia do ponownego przetworzenia; zajmuje to dodatkowe miejsce na dysku.</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Przywróć domyślne</translation>
    </message>
</context>
<context>
    <name>SharedCameraViewModel</name>
    <message>
        <source>等待授权的设备已断开</source>
        <translation>Urządzenie oczekujące na uprawnienie zostało odłączone</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Kamera jest ograniczona przez system lub organizację</translation>
    </message>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>Dostęp do kamery nie jest dozwolony. Zezwól na niego w ustawieniach, w sekcji „Uprawnienia systemowe”</translation>
    </message>
    <message>
        <source>摄像头没有画面，未保存。请检查摄像头的连接，或重新插拔摄像头。</source>
        <translation>Kamera nie pokazuje obrazu; nic nie zapisano. Sprawdź podłączenie kamery albo odłącz ją i podłącz ponownie.</translation>
    </message>
</context>
<context>
    <name>SharedPreviewWidget</name>
    <message>
        <source>正在处理...</source>
        <translation>Przetwarzanie...</translation>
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
        <translation>Do podglądu na żywo, zdjęć i nagrywania</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Mikrofon</translation>
    </message>
    <message>
        <source>仅在录制声音时使用</source>
        <translation>Używany tylko podczas nagrywania dźwięku</translation>
    </message>
    <message>
        <source>输入监控（脚踏板）</source>
        <translation>Monitorowanie wejścia (pedał)</translation>
    </message>
    <message>
        <source>用于学习脚踏板和踩踏扫描。读取输入设备需要当前用户属于 input 组；加入后需重新登录。</source>
        <translation>Do nauki pedału i skanowania pedałem. Odczyt urządzeń wejściowych wymaga, aby bieżący użytkownik należał do grupy input; po dodaniu zaloguj się ponownie.</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>Żądanie uprawnienia…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Dozwolone</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Jeszcze nie zażądano</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Niedozwolone</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Ograniczone przez system lub organizację</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Zarządzane przez system</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Nieustalone</translation>
    </message>
    <message>
        <source>请求访问</source>
        <translation>Poproś o dostęp</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Otwórz ustawienia systemu</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Nie można wykonać operacji na uprawnieniach. Spróbuj ponownie później</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>软件更新</source>
        <translation>Aktualizacja oprogramowania</translation>
    </message>
    <message>
        <source>正在检查更新...</source>
        <translation>Sprawdzanie aktualizacji...</translation>
    </message>
    <message>
        <source>稍后</source>
        <translation>Później</translation>
    </message>
    <message>
        <source>立即更新</source>
        <translation>Aktualizuj teraz</translation>
    </message>
    <message>
        <source>当前版本: v%1</source>
        <translation>Bieżąca wersja: v%1</translation>
    </message>
    <message>
        <source>取消更新</source>
        <translation>Anuluj aktualizację</translation>
    </message>
    <message>
        <source>发现新版本: v%1</source>
        <translation>Znaleziono nową wersję: v%1</translation>
    </message>
    <message>
        <source>可以更新到新版本</source>
        <translation>Dostępna jest nowa wersja</translation>
    </message>
    <message>
        <source>正在下载...</source>
        <translation>Pobieranie...</translation>
    </message>
    <message>
        <source>正在下载... (%1 MB)</source>
        <translation>Pobieranie... (%1 MB)</translation>
    </message>
    <message>
        <source>正在下载... %1%</source>
        <translation>Pobieranie... %1%</translation>
    </message>
    <message>
        <source>更新已就绪，请重启应用</source>
        <translation>Aktualizacja jest gotowa; uruchom aplikację ponownie</translation>
    </message>
    <message>
        <source>已取消更新</source>
        <translation>Aktualizacja anulowana</translation>
    </message>
    <message>
        <source>更新中...</source>
        <translation>Aktualizowanie...</translation>
    </message>
    <message>
        <source>正在应用更新...</source>
        <translation>Stosowanie aktualizacji...</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Przygotowywanie aktualizacji...</translation>
    </message>
</context>
<context>
    <name>Varnel::UpdateService</name>
    <message>
        <source>准备更新失败</source>
        <translation>Przygotowanie aktualizacji nie powiodło się</translation>
    </message>
    <message>
        <source>Failed to launch update helper with admin privileges</source>
        <translation>Nie udało się uruchomić pomocnika aktualizacji z uprawnieniami administratora</translation>
    </message>
</context>
<context>
    <name>WatermarkPopup</name>
    <message>
        <source>内容</source>
        <translation>Treść</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>Czcionka</translation>
    </message>
    <message>
        <source>字号</source>
        <translation>Rozmiar</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Kolor</translation>
    </message>
    <message>
        <source>透明度</source>
        <translation>Krycie</translation>
    </message>
    <message>
        <source>样式</source>
        <translation>Styl</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Położenie</translation>
    </message>
    <message>
        <source>不透明</source>
        <translation>Nieprzezroczysty</translation>
    </message>
    <message>
        <source>半透明</source>
        <translation>Półprzezroczysty</translation>
    </message>
    <message>
        <source>水平显示</source>
        <translation>Poziomo</translation>
    </message>
    <message>
        <source>垂直显示</source>
        <translation>Pionowo</translation>
    </message>
    <message>
        <source>倾斜显示</source>
        <translation>Ukośnie</translation>
    </message>
    <message>
        <source>内容填满整个页面</source>
        <translation>Treść wypełnia całą stronę</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上左边对齐</source>
        <translation>Lewy górny róg</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上居中对齐</source>
        <translation>Góra, środek</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上右边对齐</source>
        <translation>Prawy górny róg</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上左边对齐</source>
        <translation>Środek, lewa</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上居中对齐</source>
        <translation>Środek</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上右边对齐</source>
        <translation>Środek, prawa</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上左边对齐</source>
        <translation>Lewy dolny róg</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上居中对齐</source>
        <translation>Dół, środek</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上右边对齐</source>
        <translation>Prawy dolny róg</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Obraz</translation>
    </message>
    <message>
        <source>选择图片水印</source>
        <translation>Wybierz obraz znaku wodnego</translation>
    </message>
    <message>
        <source>无水印</source>
        <translation>Bez znaku wodnego</translation>
    </message>
    <message>
        <source>添加水印</source>
        <translation>Dodaj znak wodny</translation>
    </message>
    <message>
        <source>图片文件 (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>Pliki obrazów (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
</context>
<context>
    <name>WhiteboardModule</name>
    <message>
        <source>展台</source>
        <translation>Tablica</translation>
    </message>
    <message>
        <source>实时展示画面，支持批注和录制</source>
        <translation>Obraz na żywo z adnotacjami i nagrywaniem</translation>
    </message>
</context>
<context>
    <name>WhiteboardViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>Kamera nie została zainicjowana</translation>
    </message>
    <message>
        <source>视图未初始化</source>
        <translation>Widok nie został zainicjowany</translation>
    </message>
    <message>
        <source>无法获取当前帧</source>
        <translation>Nie można pobrać bieżącej klatki</translation>
    </message>
    <message>
        <source>截图合成失败</source>
        <translation>Składanie zrzutu ekranu nie powiodło się</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Zapisywanie obrazu nie powiodło się</translation>
    </message>
</context>
<context>
    <name>WifiDeviceDialog</name>
    <message>
        <source>WiFi 设备管理</source>
        <translation>Urządzenia Wi-Fi</translation>
    </message>
    <message>
        <source>搜索设备（路由器模式）</source>
        <translation>Szukaj urządzeń (tryb routera)</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Szukaj</translation>
    </message>
    <message>
        <source>添加选中</source>
        <translation>Dodaj zaznaczone</translation>
    </message>
    <message>
        <source>手动添加</source>
        <translation>Dodaj ręcznie</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Dodaj</translation>
    </message>
    <message>
        <source>最近使用（点击填入，右键删除）</source>
        <translation>Ostatnio używane (kliknij, aby wstawić, prawy przycisk, aby usunąć)</translation>
    </message>
    <message>
        <source>STA 配置</source>
        <translation>Ustawienia STA</translation>
    </message>
    <message>
        <source>显示密码</source>
        <translation>Pokaż hasło</translation>
    </message>
    <message>
        <source>可选，留空自动</source>
        <translation>Opcjonalne; puste oznacza automatyczne</translation>
    </message>
    <message>
        <source>密码:</source>
        <translation>Hasło:</translation>
    </message>
    <message>
        <source>静态IP:</source>
        <translation>Statyczny IP:</translation>
    </message>
    <message>
        <source>启用 STA</source>
        <translation>Włącz STA</translation>
    </message>
    <message>
        <source>将设备连接至上方路由器 WiFi（STA 模式）</source>
        <translation>Połącz urządzenie z siecią Wi-Fi powyższego routera (tryb STA)</translation>
    </message>
    <message>
        <source>恢复 AP 模式</source>
        <translation>Przywróć tryb AP</translation>
    </message>
    <message>
        <source>清除设备 STA 配置，恢复设备热点（AP）模式</source>
        <translation>Wyczyść ustawienia STA urządzenia i przywróć jego tryb punktu dostępu (AP)</translation>
    </message>
    <message>
        <source>历史配置（点击填入，右键移除记录）</source>
        <translation>Poprzednie ustawienia (kliknij, aby wstawić, prawy przycisk, aby usunąć wpis)</translation>
    </message>
    <message>
        <source>隐藏密码</source>
        <translation>Ukryj hasło</translation>
    </message>
    <message>
        <source>静态IP: %1</source>
        <translation>Statyczny IP: %1</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Usuń</translation>
    </message>
    <message>
        <source>移除记录</source>
        <translation>Usuń wpis</translation>
    </message>
    <message>
        <source>正在搜索局域网设备</source>
        <translation>Wyszukiwanie urządzeń w sieci lokalnej</translation>
    </message>
    <message>
        <source>未找到设备，请确认WIFI设备已启动或连接路由器并重试</source>
        <translation>Nie znaleziono urządzenia. Upewnij się, że urządzenie Wi-Fi jest włączone lub połączone z routerem, i spróbuj ponownie</translation>
    </message>
</context>
<context>
    <name>OcrWorker</name>
    <message>
        <source>没有可识别的图像</source>
        <translation>Brak obrazu do rozpoznania</translation>
    </message>
    <message>
        <source>文字识别不可用</source>
        <translation>Rozpoznawanie tekstu jest niedostępne</translation>
    </message>
    <message>
        <source>所选识别语言未安装</source>
        <translation>Wybrany język rozpoznawania nie jest zainstalowany</translation>
    </message>
    <message>
        <source>文字识别失败</source>
        <translation>Rozpoznawanie tekstu nie powiodło się</translation>
    </message>
    <message>
        <source>图像太小，未识别到文字</source>
        <translation>Obraz jest za mały; nie rozpoznano tekstu</translation>
    </message>
    <message>
        <source>未识别到文字</source>
        <translation>Nie rozpoznano tekstu</translation>
    </message>
    <message>
        <source>无法写入识别结果文件，请检查保存目录权限和磁盘空间</source>
        <translation>Nie można zapisać rozpoznanego tekstu; sprawdź uprawnienia folderu zapisu i wolne miejsce</translation>
    </message>
</context>
<context>
    <name>WholeFile</name>
    <message>
        <source>保存文件夹不可写入</source>
        <translation>Nie można zapisywać w folderze zapisu</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>Nazwa pliku jest za długa</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>Dysk jest pełny</translation>
    </message>
    <message>
        <source>保存文件夹不存在</source>
        <translation>Folder zapisu nie istnieje</translation>
    </message>
    <message>
        <source>目标不是普通文件</source>
        <translation>Cel nie jest zwykłym plikiem</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
</TS>
