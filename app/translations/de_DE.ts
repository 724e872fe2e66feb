<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="zh_CN">
<context>
    <name>AppMessageBox</name>
    <message>
        <source>取消</source>
        <translation>Abbrechen</translation>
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
        <translation>Kamerazugriff</translation>
    </message>
    <message>
        <source>摄像头权限未允许，是否打开系统设置？</source>
        <translation>Der Kamerazugriff ist nicht erlaubt. Systemeinstellungen öffnen?</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Die Kamera ist durch das System oder Ihre Organisation eingeschränkt</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Der Berechtigungsvorgang konnte nicht ausgeführt werden. Bitte später erneut versuchen</translation>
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
        <translation>Barcode-Scan: einzelne oder mehrere Codes, verschiedene Ausgabeformate</translation>
    </message>
</context>
<context>
    <name>BarcodeSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Präfix eingeben</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scannen</translation>
    </message>
</context>
<context>
    <name>BarcodeViewModel</name>
    <message>
        <source>条码识别功能不可用</source>
        <translation>Die Barcode-Erkennung ist nicht verfügbar</translation>
    </message>
    <message>
        <source>无法获取摄像头画面</source>
        <translation>Das Kamerabild kann nicht abgerufen werden</translation>
    </message>
    <message>
        <source>未识别到条码</source>
        <translation>Kein Barcode erkannt</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Speichern fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>未识别到条码或网址</source>
        <translation>Kein Barcode und keine Webadresse erkannt</translation>
    </message>
    <message>
        <source>已识别：%1</source>
        <translation>Gelesen: %1</translation>
    </message>
</context>
<context>
    <name>BookGeometryDialog</name>
    <message>
        <source>边界由用户确认，请核对页边和正文是否完整。</source>
        <translation>Die Ränder wurden von Ihnen bestätigt; prüfen Sie, ob Seitenränder und Text vollständig sind.</translation>
    </message>
    <message>
        <source>书脊应在左右页之间连续延伸，不能折返或交叉。</source>
        <translation>Der Buchrücken muss zwischen linker und rechter Seite durchgehend verlaufen und darf nicht umkehren oder sich kreuzen.</translation>
    </message>
    <message>
        <source>请将书脊控制点放在照片内。</source>
        <translation>Setzen Sie die Punkte des Buchrückens in das Foto.</translation>
    </message>
    <message>
        <source>曲线越出照片或发生交叉，请调整页边弧线和书脊。</source>
        <translation>Eine Kurve verlässt das Foto oder kreuzt eine andere; passen Sie die Randkurven und den Buchrücken an.</translation>
    </message>
    <message>
        <source>四角需要位于照片内，不能交叉或重叠。</source>
        <translation>Die vier Ecken müssen im Foto liegen und dürfen sich nicht kreuzen oder überlappen.</translation>
    </message>
    <message>
        <source>物理页边无效或不连续，请调整四角、弧线和书脊。</source>
        <translation>Die Seitenränder sind ungültig oder unterbrochen; passen Sie Ecken, Kurven und Buchrücken an.</translation>
    </message>
    <message>
        <source>书页范围调整</source>
        <translation>Seitenbereich anpassen</translation>
    </message>
    <message>
        <source>拖动圆点调整四角和书脊，拖动方点调整页边，双击方点拉直该边。滚轮缩放，中键或空格加拖动平移；Ctrl+Z 撤销，Ctrl+Y 重做，Ctrl+0 适合窗口，Ctrl+R 重置范围。</source>
        <translation>Runde Punkte ziehen, um Ecken und Buchrücken anzupassen, eckige Punkte ziehen, um die Ränder anzupassen; Doppelklick auf einen eckigen Punkt begradigt seinen Rand. Mausrad zoomt, mittlere Taste oder Leertaste plus Ziehen verschiebt; Strg+Z rückgängig, Strg+Y wiederholen, Strg+0 an Fenster anpassen, Strg+R Bereich zurücksetzen.</translation>
    </message>
    <message>
        <source>自动检测未通过，当前为手动参考框，请对齐实际纸张边缘。</source>
        <translation>Die automatische Erkennung ist fehlgeschlagen; dies ist ein manueller Hilfsrahmen. Richten Sie ihn an den echten Papierrändern aus.</translation>
    </message>
    <message>
        <source>部分书页在照片外，只能确认当前可见范围。</source>
        <translation>Ein Teil der Seite liegt außerhalb des Fotos; nur der sichtbare Bereich kann bestätigt werden.</translation>
    </message>
    <message>
        <source>书页边界</source>
        <translation>Seitenränder</translation>
    </message>
    <message>
        <source>图片区域</source>
        <translation>Bildbereiche</translation>
    </message>
    <message>
        <source>删除所选图片区域</source>
        <translation>Ausgewählten Bildbereich löschen</translation>
    </message>
    <message>
        <source>恢复自动识别</source>
        <translation>Automatische Erkennung wiederherstellen</translation>
    </message>
    <message>
        <source>拖动方点调整页边，双击方点拉直该边</source>
        <translation>Eckige Punkte ziehen, um die Ränder anzupassen; Doppelklick begradigt den Rand</translation>
    </message>
    <message>
        <source>图片区域：在空白位置拖动新增框，拖动框内移动、四角缩放，Delete 删除；Ctrl+Z 撤销，Ctrl+Y 重做。</source>
        <translation>Bildbereiche: auf freier Fläche ziehen fügt einen Rahmen hinzu, im Rahmen ziehen verschiebt ihn, an den Ecken ziehen ändert die Größe, Entf löscht; Strg+Z rückgängig, Strg+Y wiederholen.</translation>
    </message>
    <message>
        <source>取消，保留原图</source>
        <translation>Abbrechen, Original behalten</translation>
    </message>
    <message>
        <source>使用这些边界</source>
        <translation>Diese Ränder verwenden</translation>
    </message>
    <message>
        <source>确认当前书页边界并处理</source>
        <translation>Aktuelle Seitenränder bestätigen und verarbeiten</translation>
    </message>
</context>
<context>
    <name>BookModule</name>
    <message>
        <source>书籍</source>
        <translation>Buch</translation>
    </message>
    <message>
        <source>书籍扫描，支持分页模式</source>
        <translation>Buchscan mit Seitenmodi</translation>
    </message>
</context>
<context>
    <name>BookScanService</name>
    <message>
        <source>正在精修文字行，请稍候…</source>
        <translation>Textzeilen werden verfeinert, bitte warten…</translation>
    </message>
    <message>
        <source>正在校正书脊与页边…</source>
        <translation>Buchrücken und Seitenränder werden korrigiert…</translation>
    </message>
    <message>
        <source>正在生成展平图片…</source>
        <translation>Geglättetes Bild wird erstellt…</translation>
    </message>
    <message>
        <source>正在生成黑白二值化图片…</source>
        <translation>Schwarzweißbild wird erstellt…</translation>
    </message>
    <message>
        <source>正在进行书页曲面展平…</source>
        <translation>Seitenoberfläche wird geglättet…</translation>
    </message>
    <message>
        <source>正在校正文字行…</source>
        <translation>Textzeilen werden begradigt…</translation>
    </message>
    <message>
        <source>正在检查并修复压页手指…</source>
        <translation>Finger auf der Seite werden gesucht und entfernt…</translation>
    </message>
    <message>
        <source>正在分析书页范围…</source>
        <translation>Seitenbereich wird analysiert…</translation>
    </message>
    <message>
        <source>已完成几何校正，曲面展平未完成，请检查结果。</source>
        <translation>Geometrie korrigiert, aber die Glättung wurde nicht abgeschlossen; bitte prüfen Sie das Ergebnis.</translation>
    </message>
    <message>
        <source>已展平照片内可见书页。部分纸张超出画面，请检查页边及内容是否完整。</source>
        <translation>Die sichtbaren Seiten wurden geglättet. Ein Teil des Papiers liegt außerhalb des Bildes; prüfen Sie, ob Ränder und Inhalt vollständig sind.</translation>
    </message>
    <message>
        <source>展平完成，请检查页边与书脊附近的内容。</source>
        <translation>Glättung abgeschlossen; prüfen Sie den Inhalt nahe den Seitenrändern und dem Buchrücken.</translation>
    </message>
    <message>
        <source>书页展平完成</source>
        <translation>Seitenglättung abgeschlossen</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Seitenverarbeitung abgebrochen; das Original wurde behalten.</translation>
    </message>
    <message>
        <source>书页处理超过时限，已停止任务并保留原图。可调整书页范围后重试。</source>
        <translation>Die Seitenverarbeitung dauerte zu lange und wurde gestoppt; das Original wurde behalten. Passen Sie den Seitenbereich an und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>当前页边可能裁到文字，已保留原图。请向外调整页边后重试。</source>
        <translation>Die aktuellen Seitenränder könnten Text abschneiden; das Original wurde behalten. Verschieben Sie die Ränder nach außen und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>书页靠近照片边缘，无法确认正文是否被截断，已保留原图。请将整本书移入画面，或调整当前书页范围后重试。</source>
        <translation>Die Seite liegt nahe am Fotorand, abgeschnittener Text ist nicht auszuschließen; das Original wurde behalten. Bringen Sie das ganze Buch ins Bild oder passen Sie den Seitenbereich an und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>书页处理未完成，已保留原图。可检查并手动调整范围后重试。</source>
        <translation>Die Seitenverarbeitung wurde nicht abgeschlossen; das Original wurde behalten. Prüfen Sie den Bereich, passen Sie ihn von Hand an und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>图文页面请使用双页范围调整，原图已保留。</source>
        <translation>Passen Sie bei Seiten mit Bildern den Doppelseitenbereich an; das Original wurde behalten.</translation>
    </message>
    <message>
        <source>图像为空</source>
        <translation>Das Bild ist leer</translation>
    </message>
    <message>
        <source>书扫模型不可用，原图已保留。</source>
        <translation>Die Buchscan-Modelle sind nicht verfügbar; das Original wurde behalten.</translation>
    </message>
    <message>
        <source>无法读取书页图像，原图已保留。</source>
        <translation>Das Seitenbild kann nicht gelesen werden; das Original wurde behalten.</translation>
    </message>
    <message>
        <source>书页处理未通过，原图已保留。请检查书页范围或版式。</source>
        <translation>Die Seitenverarbeitung hat die Prüfung nicht bestanden; das Original wurde behalten. Prüfen Sie Seitenbereich oder Layout.</translation>
    </message>
    <message>
        <source>正在检测并展平书页…</source>
        <translation>Seiten werden erkannt und geglättet…</translation>
    </message>
    <message>
        <source>书页处理超时，原图已保留。</source>
        <translation>Zeitüberschreitung bei der Seitenverarbeitung; das Original wurde behalten.</translation>
    </message>
    <message>
        <source>书页展平完成，请检查图片区域与周围文字。</source>
        <translation>Seitenglättung abgeschlossen; prüfen Sie die Bildbereiche und den Text um sie herum.</translation>
    </message>
    <message>
        <source>书页处理失败，已保留原图。</source>
        <translation>Seitenverarbeitung fehlgeschlagen; das Original wurde behalten.</translation>
    </message>
</context>
<context>
    <name>BookSettingsPanel</name>
    <message>
        <source>单页只输出所选一侧书页；双页左翻按左页、右页输出；双页右翻按右页、左页输出；双页合并输出一张横向拼图。</source>
        <translation>Einzelseite speichert nur die gewählte Seite; Doppelseite links nach rechts speichert erst die linke, dann die rechte Seite; Doppelseite rechts nach links erst die rechte, dann die linke; Doppelseite zusammengefügt speichert ein Querformatbild.</translation>
    </message>
    <message>
        <source>自动优先取完整、占主要画面的书页；两页接近时首次取左页，扫描后保持所选侧。重新选择自动可重新判断。</source>
        <translation>Automatisch nimmt die vollständige Seite, die den größten Teil des Bildes füllt; sind beide ähnlich, zuerst die linke, und nach dem Scan bleibt die gewählte Seite. Wählen Sie erneut Automatisch, um neu zu entscheiden.</translation>
    </message>
    <message>
        <source>正文和背景按黑白处理，检测到的红色、蓝色印章保留原色。</source>
        <translation>Text und Hintergrund werden schwarzweiß; erkannte rote und blaue Stempel behalten ihre Farbe.</translation>
    </message>
    <message>
        <source>保留更细腻的笔画边缘，图片尺寸较大。</source>
        <translation>Behält feinere Strichkanten; größere Dateien.</translation>
    </message>
    <message>
        <source>图片尺寸较小，便于查看和分享。</source>
        <translation>Kleinere Dateien, leicht anzusehen und zu teilen.</translation>
    </message>
    <message>
        <source>勾选后，文字为黑白，照片和插图保留明暗细节。取消勾选后，照片和插图也转成纯黑白。</source>
        <translation>Aktiviert: Text wird schwarzweiß, Fotos und Illustrationen behalten ihre Graustufen. Deaktiviert: auch Fotos und Illustrationen werden rein schwarzweiß.</translation>
    </message>
    <message>
        <source>仅修复书页空白边缘的压页手指；遮住正文、图片或印章时保留原样。</source>
        <translation>Entfernt nur Finger auf den leeren Seitenrändern; Finger über Text, Bildern oder Stempeln bleiben, wie sie sind.</translation>
    </message>
    <message>
        <source>切换左/右页</source>
        <translation>Linke/rechte Seite wechseln</translation>
    </message>
    <message>
        <source>插图保留灰阶</source>
        <translation>Graustufen in Illustrationen behalten</translation>
    </message>
    <message>
        <source>去除压页手指</source>
        <translation>Finger entfernen</translation>
    </message>
    <message>
        <source>黑白细字建议选择 PNG 或 PDF，可无损保存。JPG 会压缩文字边缘。</source>
        <translation>Für feinen Schwarzweißtext empfehlen sich PNG oder PDF, die verlustfrei speichern. JPG komprimiert die Textkanten.</translation>
    </message>
    <message>
        <source>调整当前书页范围</source>
        <translation>Aktuellen Seitenbereich anpassen</translation>
    </message>
    <message>
        <source>拍下当前画面，拖动页边和书脊后处理</source>
        <translation>Nimmt das aktuelle Bild auf; Seitenränder und Buchrücken ziehen, dann verarbeiten</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scannen</translation>
    </message>
    <message>
        <source>处理中…</source>
        <translation>Verarbeitung…</translation>
    </message>
</context>
<context>
    <name>BookViewModel</name>
    <message>
        <source>当前取页：未检测到所选书页</source>
        <translation>Aktuelle Seite: die gewählte Seite wurde nicht gefunden</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Rechte Seite</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Linke Seite</translation>
    </message>
    <message>
        <source>（手动）</source>
        <translation> (manuell)</translation>
    </message>
    <message>
        <source>（已保持）</source>
        <translation> (beibehalten)</translation>
    </message>
    <message>
        <source>（自动）</source>
        <translation> (automatisch)</translation>
    </message>
    <message>
        <source>当前取页：%1%2</source>
        <translation>Aktuelle Seite: %1%2</translation>
    </message>
    <message>
        <source>当前取页：唯一书页</source>
        <translation>Aktuelle Seite: die einzige Seite</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>Die Kamera ist nicht initialisiert</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Es kann kein Bild abgerufen werden</translation>
    </message>
    <message>
        <source>书页处理已停止：%1</source>
        <translation>Seitenverarbeitung gestoppt: %1</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Seitenverarbeitung abgebrochen; das Original wurde behalten.</translation>
    </message>
    <message>
        <source>处理或保存图片时发生异常。</source>
        <translation>Beim Verarbeiten oder Speichern des Bildes ist ein Fehler aufgetreten.</translation>
    </message>
    <message>
        <source>无法保存原图，请检查保存目录或磁盘空间。</source>
        <translation>Das Original kann nicht gespeichert werden; prüfen Sie den Speicherordner oder den freien Speicherplatz.</translation>
    </message>
    <message>
        <source>书页处理失败，未生成扫描结果。%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Seitenverarbeitung fehlgeschlagen; kein Scan erstellt. %1
Das Original liegt unter: %2; klicken Sie auf „Aktuellen Seitenbereich anpassen“, um es von Hand zu verarbeiten.</translation>
    </message>
    <message>
        <source>检测到空白页，已跳过</source>
        <translation>Leere Seite erkannt und übersprungen</translation>
    </message>
    <message>
        <source>书页处理未完成：%1
原图路径：%2</source>
        <translation>Seitenverarbeitung nicht abgeschlossen: %1
Original: %2</translation>
    </message>
    <message>
        <source>未检测到所选书页，已保留原图。请将所选侧书页移入画面，或重新选择自动取主页。</source>
        <translation>Die gewählte Seite wurde nicht gefunden; das Original wurde behalten. Bringen Sie diese Seite ins Bild oder wählen Sie erneut Automatisch.</translation>
    </message>
    <message>
        <source>双页合并所需内存不足，已保留原图。请关闭其他程序后重试。</source>
        <translation>Zu wenig Arbeitsspeicher zum Zusammenfügen der Doppelseite; das Original wurde behalten. Schließen Sie andere Programme und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>当前版本未启用书页范围修正功能</source>
        <translation>Die Korrektur des Seitenbereichs ist in dieser Version nicht verfügbar</translation>
    </message>
    <message>
        <source>正在识别书页范围…</source>
        <translation>Seitenbereich wird erkannt…</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Speichern fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>未检测到所选书页，请调整位置或重新选择自动取主页。</source>
        <translation>Die gewählte Seite wurde nicht gefunden; passen Sie die Lage an oder wählen Sie erneut Automatisch.</translation>
    </message>
    <message>
        <source>无法打开书籍照片：%1</source>
        <translation>Das Buchfoto kann nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source>已载入保存的页边和处理参数，可调整后重新生成。</source>
        <translation>Die gespeicherten Seitenränder und Einstellungen wurden geladen; passen Sie sie an und verarbeiten Sie erneut.</translation>
    </message>
    <message>
        <source>已取消，原图未修改</source>
        <translation>Abgebrochen; das Original ist unverändert</translation>
    </message>
    <message>
        <source>请检查页边与书脊附近的内容。</source>
        <translation>Bitte prüfen Sie die Seitenränder und den Inhalt nahe dem Buchrücken.</translation>
    </message>
    <message>
        <source>本页需要复核：%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Diese Seite sollte geprüft werden: %1
Das Original liegt unter: %2; mit „Aktuellen Seitenbereich anpassen“ können Sie sie von Hand bearbeiten.</translation>
    </message>
</context>
<context>
    <name>CacheItemWidget</name>
    <message>
        <source>左旋</source>
        <translation>Links drehen</translation>
    </message>
    <message>
        <source>右旋</source>
        <translation>Rechts drehen</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>CacheListWidget</name>
    <message>
        <source>删除</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>确定删除此缓存图片？</source>
        <translation>Dieses zwischengespeicherte Bild löschen?</translation>
    </message>
</context>
<context>
    <name>CameraPropertiesDialog</name>
    <message>
        <source>亮度</source>
        <translation>Helligkeit</translation>
    </message>
    <message>
        <source>对比度</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>饱和度</source>
        <translation>Sättigung</translation>
    </message>
    <message>
        <source>锐度</source>
        <translation>Schärfe</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>Verstärkung</translation>
    </message>
    <message>
        <source>伽马</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>色调</source>
        <translation>Farbton</translation>
    </message>
    <message>
        <source>白平衡模式</source>
        <translation>Weißabgleich-Modus</translation>
    </message>
    <message>
        <source>自动白平衡</source>
        <translation>Automatischer Weißabgleich</translation>
    </message>
    <message>
        <source>手动白平衡</source>
        <translation>Manueller Weißabgleich</translation>
    </message>
    <message>
        <source>色温</source>
        <translation>Farbtemperatur</translation>
    </message>
    <message>
        <source>LED 亮度</source>
        <translation>LED-Helligkeit</translation>
    </message>
    <message>
        <source>曝光模式</source>
        <translation>Belichtungsmodus</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manuell</translation>
    </message>
    <message>
        <source>曝光时间</source>
        <translation>Belichtungszeit</translation>
    </message>
    <message>
        <source>对焦模式</source>
        <translation>Fokusmodus</translation>
    </message>
    <message>
        <source>自动对焦 (AF)</source>
        <translation>Autofokus (AF)</translation>
    </message>
    <message>
        <source>手动对焦 (MF)</source>
        <translation>Manueller Fokus (MF)</translation>
    </message>
    <message>
        <source>对焦距离</source>
        <translation>Fokusabstand</translation>
    </message>
    <message>
        <source>背光补偿</source>
        <translation>Gegenlichtkompensation</translation>
    </message>
    <message>
        <source>电源频率</source>
        <translation>Netzfrequenz</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Aus</translation>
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
        <translation>Blende</translation>
    </message>
    <message>
        <source>水平转动</source>
        <translation>Schwenken</translation>
    </message>
    <message>
        <source>俯仰</source>
        <translation>Neigen</translation>
    </message>
    <message>
        <source>翻滚</source>
        <translation>Rollen</translation>
    </message>
    <message>
        <source>色彩</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>高级</source>
        <translation>Erweitert</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>相机属性</source>
        <translation>Kameraeigenschaften</translation>
    </message>
    <message>
        <source>设备已断开，无法继续调节属性</source>
        <translation>Das Gerät wurde getrennt; seine Eigenschaften können nicht mehr eingestellt werden</translation>
    </message>
    <message>
        <source>此设备不支持对焦距离调节</source>
        <translation>Dieses Gerät unterstützt keine Einstellung des Fokusabstands</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Standard wiederherstellen</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>开</source>
        <translation>Ein</translation>
    </message>
    <message>
        <source>电量</source>
        <translation>Akku</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>Verstanden</translation>
    </message>
    <message>
        <source>恢复默认失败，请重试</source>
        <translation>Wiederherstellen der Standardwerte fehlgeschlagen, bitte erneut versuchen</translation>
    </message>
    <message>
        <source>部分设备属性读取失败</source>
        <translation>Einige Geräteeigenschaften konnten nicht gelesen werden</translation>
    </message>
    <message>
        <source>无法读取设备属性</source>
        <translation>Die Geräteeigenschaften können nicht gelesen werden</translation>
    </message>
</context>
<context>
    <name>CameraService</name>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>Der Kamerazugriff ist nicht erlaubt. Erlauben Sie ihn in den Einstellungen unter „Systemberechtigungen“</translation>
    </message>
</context>
<context>
    <name>CaptureProcessor</name>
    <message>
        <source>输入图像为空</source>
        <translation>Das Eingabebild ist leer</translation>
    </message>
    <message>
        <source>开始处理...</source>
        <translation>Verarbeitung wird gestartet...</translation>
    </message>
    <message>
        <source>裁剪处理...</source>
        <translation>Zuschneiden...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>Die Schnittkanten können nicht sicher korrigiert werden. Passen Sie den Zuschnitt an und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>应用效果...</source>
        <translation>Effekt wird angewendet...</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>Der Bildeffekt ist fehlgeschlagen. Prüfen Sie die Modelldateien und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>文字太淡，无法清晰转为黑白，本页已改为灰度。</source>
        <translation>Die Schrift ist für Schwarzweiß zu blass; diese Seite wurde in Graustufen belassen.</translation>
    </message>
    <message>
        <source>未找到页面边缘，已保存整个画面。</source>
        <translation>Kein Seitenrand gefunden; das ganze Bild wurde gespeichert.</translation>
    </message>
    <message>
        <source>找到的轮廓不像一页纸，已保存整个画面。</source>
        <translation>Der gefundene Umriss sieht nicht wie eine Seite aus; das ganze Bild wurde gespeichert.</translation>
    </message>
</context>
<context>
    <name>CheckableComboBox</name>
    <message>
        <source>搜索...</source>
        <translation>Suchen...</translation>
    </message>
    <message>
        <source>请选择语言</source>
        <translation>Sprachen auswählen</translation>
    </message>
    <message>
        <source>已选 %1 种语言</source>
        <translation>%1 Sprachen ausgewählt</translation>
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
        <translation>Eingabeüberwachung</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Mikrofon</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>Berechtigung wird angefordert…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Erlaubt</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Noch nicht angefordert</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Nicht erlaubt</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Durch System oder Organisation eingeschränkt</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Vom System verwaltet</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Unbestimmt</translation>
    </message>
    <message>
        <source>受支持</source>
        <translation>Unterstützt</translation>
    </message>
    <message>
        <source>已检测，无法读取 VID/PID</source>
        <translation>Erkannt, VID/PID nicht lesbar</translation>
    </message>
    <message>
        <source>其他视频设备</source>
        <translation>Anderes Videogerät</translation>
    </message>
    <message>
        <source>USB（已确认）</source>
        <translation>USB (bestätigt)</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Sonstiges</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>应用：%1</source>
        <translation>Anwendung: %1</translation>
    </message>
    <message>
        <source>操作系统：%1</source>
        <translation>Betriebssystem: %1</translation>
    </message>
    <message>
        <source>内核：%1</source>
        <translation>Kernel: %1</translation>
    </message>
    <message>
        <source>架构：%1</source>
        <translation>Architektur: %1</translation>
    </message>
    <message>
        <source>FOLICA：%1</source>
        <translation>FOLICA: %1</translation>
    </message>
    <message>
        <source>%1权限：%2</source>
        <translation>Berechtigung %1: %2</translation>
    </message>
    <message>
        <source>未检测到连接设备</source>
        <translation>Kein angeschlossenes Gerät erkannt</translation>
    </message>
    <message>
        <source>显示 %1 个，共 %2 个</source>
        <translation>%1 von %2 angezeigt</translation>
    </message>
    <message>
        <source>共 %1 个</source>
        <translation>%1 insgesamt</translation>
    </message>
    <message>
        <source>设备枚举尚未完成</source>
        <translation>Die Geräteerkennung ist noch nicht abgeschlossen</translation>
    </message>
    <message>
        <source>诊断接口不可用</source>
        <translation>Die Diagnoseschnittstelle ist nicht verfügbar</translation>
    </message>
    <message>
        <source>设备诊断不可用，错误码：%1</source>
        <translation>Gerätediagnose nicht verfügbar, Fehlercode: %1</translation>
    </message>
    <message>
        <source>未命名设备</source>
        <translation>Unbenanntes Gerät</translation>
    </message>
    <message>
        <source>不可用</source>
        <translation>Nicht verfügbar</translation>
    </message>
    <message>
        <source>设备 ID 已截断</source>
        <translation>Geräte-ID gekürzt</translation>
    </message>
    <message>
        <source>SDK 支持（不代表一定可打开）</source>
        <translation>Vom SDK unterstützt (Öffnen nicht garantiert)</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Gerätediagnose</translation>
    </message>
    <message>
        <source>用于检查当前系统环境和已连接的视频设备。设备接入或移除后会自动更新。</source>
        <translation>Prüft die Systemumgebung und die angeschlossenen Videogeräte. Aktualisiert sich, wenn Geräte angeschlossen oder entfernt werden.</translation>
    </message>
    <message>
        <source>系统摘要</source>
        <translation>Systemübersicht</translation>
    </message>
    <message>
        <source>本机连接设备</source>
        <translation>An diesem Computer angeschlossene Geräte</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>识别结果</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation>Verbindung</translation>
    </message>
    <message>
        <source>复制设备信息</source>
        <translation>Geräteinformationen kopieren</translation>
    </message>
    <message>
        <source>导出诊断包</source>
        <translation>Diagnosepaket exportieren</translation>
    </message>
    <message>
        <source>设备信息已复制</source>
        <translation>Geräteinformationen kopiert</translation>
    </message>
    <message>
        <source>ZIP 文件 (*.zip)</source>
        <translation>ZIP-Dateien (*.zip)</translation>
    </message>
    <message>
        <source>正在导出诊断包…</source>
        <translation>Diagnosepaket wird exportiert…</translation>
    </message>
    <message>
        <source>已导出至：
%1</source>
        <translation>Exportiert nach:
%1</translation>
    </message>
</context>
<context>
    <name>DiagnosticsService</name>
    <message>
        <source>无法创建诊断临时目录</source>
        <translation>Temporärer Diagnoseordner kann nicht erstellt werden</translation>
    </message>
    <message>
        <source>无法写入诊断摘要</source>
        <translation>Diagnoseübersicht kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>无法复制诊断日志</source>
        <translation>Diagnoseprotokolle können nicht kopiert werden</translation>
    </message>
    <message>
        <source>无法复制崩溃文件</source>
        <translation>Absturzdateien können nicht kopiert werden</translation>
    </message>
    <message>
        <source>无法生成诊断压缩包</source>
        <translation>Diagnosearchiv kann nicht erstellt werden</translation>
    </message>
    <message>
        <source>无法写入目标文件</source>
        <translation>Zieldatei kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>无法保存诊断压缩包</source>
        <translation>Diagnosearchiv kann nicht gespeichert werden</translation>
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
        <translation>Dokumente scannen: automatischer Zuschnitt, mehrseitige Scans und Ausweisscans</translation>
    </message>
</context>
<context>
    <name>DocumentSettingsPanel</name>
    <message>
        <source>导出</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Präfix eingeben</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scannen</translation>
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
        <translation>Manueller Fokus</translation>
    </message>
    <message>
        <source>近</source>
        <translation>Nah</translation>
    </message>
    <message>
        <source>远</source>
        <translation>Fern</translation>
    </message>
</context>
<context>
    <name>GuideDialog</name>
    <message>
        <source>下一个</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Überspringen</translation>
    </message>
</context>
<context>
    <name>ImageProcessingService</name>
    <message>
        <source>正在旋转图像...</source>
        <translation>Bild wird gedreht...</translation>
    </message>
    <message>
        <source>图像转换失败</source>
        <translation>Bildkonvertierung fehlgeschlagen</translation>
    </message>
    <message>
        <source>旋转完成</source>
        <translation>Drehung abgeschlossen</translation>
    </message>
    <message>
        <source>正在缩放图像...</source>
        <translation>Bild wird skaliert...</translation>
    </message>
    <message>
        <source>缩放完成</source>
        <translation>Skalierung abgeschlossen</translation>
    </message>
    <message>
        <source>检测完成</source>
        <translation>Erkennung abgeschlossen</translation>
    </message>
    <message>
        <source>正在检测文档边缘...</source>
        <translation>Dokumentränder werden erkannt...</translation>
    </message>
    <message>
        <source>正在检测多个区域...</source>
        <translation>Mehrere Bereiche werden erkannt...</translation>
    </message>
    <message>
        <source>正在裁剪图像...</source>
        <translation>Bild wird zugeschnitten...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>Die Schnittkanten können nicht sicher korrigiert werden. Passen Sie den Zuschnitt an und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>裁剪完成</source>
        <translation>Zuschnitt abgeschlossen</translation>
    </message>
    <message>
        <source>正在转换灰度...</source>
        <translation>Umwandlung in Graustufen...</translation>
    </message>
    <message>
        <source>灰度转换完成</source>
        <translation>Graustufenumwandlung abgeschlossen</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>Der Bildeffekt ist fehlgeschlagen. Prüfen Sie die Modelldateien und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>正在添加水印...</source>
        <translation>Wasserzeichen wird hinzugefügt...</translation>
    </message>
    <message>
        <source>水印添加完成</source>
        <translation>Wasserzeichen hinzugefügt</translation>
    </message>
    <message>
        <source>输入图像为空</source>
        <translation>Das Eingabebild ist leer</translation>
    </message>
    <message>
        <source>正在旋转...</source>
        <translation>Drehen...</translation>
    </message>
    <message>
        <source>正在裁剪...</source>
        <translation>Zuschneiden...</translation>
    </message>
    <message>
        <source>正在自动裁剪...</source>
        <translation>Automatischer Zuschnitt...</translation>
    </message>
    <message>
        <source>正在应用效果...</source>
        <translation>Effekt wird angewendet...</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>无效的图像或路径</source>
        <translation>Ungültiges Bild oder ungültiger Pfad</translation>
    </message>
    <message>
        <source>正在保存图像...</source>
        <translation>Bild wird gespeichert...</translation>
    </message>
    <message>
        <source>保存失败，错误码: %1</source>
        <translation>Speichern fehlgeschlagen, Fehlercode: %1</translation>
    </message>
    <message>
        <source>保存完成</source>
        <translation>Gespeichert</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择保存路径</source>
        <translation>Speicherordner wählen</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Ordner kann nicht erstellt werden: %1</translation>
    </message>
    <message>
        <source>没有可以打开此文件的程序：%1</source>
        <translation>Kein Programm kann diese Datei öffnen: %1</translation>
    </message>
    <message>
        <source>没有可以打开文件夹的程序：%1</source>
        <translation>Kein Programm kann den Ordner öffnen: %1</translation>
    </message>
    <message>
        <source>正在导出：等待导出完成，还是取消导出并退出？</source>
        <translation>Ein Export läuft: auf sein Ende warten oder ihn abbrechen und beenden?</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>Warten</translation>
    </message>
    <message>
        <source>取消并退出</source>
        <translation>Abbrechen und beenden</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Nach Updates suchen</translation>
    </message>
    <message>
        <source>偏好设置</source>
        <translation>Voreinstellungen</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>Design</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>日志与诊断</source>
        <translation>Protokolle und Diagnose</translation>
    </message>
    <message>
        <source>在线帮助</source>
        <translation>Online-Hilfe</translation>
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
        <translation>Barcode</translation>
    </message>
    <message>
        <source>展台</source>
        <translation>Whiteboard</translation>
    </message>
    <message>
        <source>书籍</source>
        <translation>Buch</translation>
    </message>
    <message>
        <source>设备选择</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>WiFi 设备</source>
        <translation>WLAN-Geräte</translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>Auflösung</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Buchscan</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>%1模块设置
(开发中...)</source>
        <translation>Einstellungen des Moduls %1
(in Entwicklung...)</translation>
    </message>
    <message>
        <source>删除选中</source>
        <translation>Auswahl löschen</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>确定删除选中的缓存图片？</source>
        <translation>Die ausgewählten zwischengespeicherten Bilder löschen?</translation>
    </message>
    <message>
        <source>取消全选</source>
        <translation>Auswahl aufheben</translation>
    </message>
    <message>
        <source>退出全屏</source>
        <translation>Vollbild beenden</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>水印</source>
        <translation>Wasserzeichen</translation>
    </message>
    <message>
        <source>对焦</source>
        <translation>Fokus</translation>
    </message>
    <message>
        <source>左旋转</source>
        <translation>Links drehen</translation>
    </message>
    <message>
        <source>右旋转</source>
        <translation>Rechts drehen</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>1:1 显示</source>
        <translation>Originalgröße</translation>
    </message>
    <message>
        <source>冻结</source>
        <translation>Einfrieren</translation>
    </message>
    <message>
        <source>画笔大小</source>
        <translation>Pinselgröße</translation>
    </message>
    <message>
        <source>颜色选择</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>选择颜色</source>
        <translation>Farbe wählen</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Verschieben</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Rechteck</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Linie</translation>
    </message>
    <message>
        <source>箭头</source>
        <translation>Pfeil</translation>
    </message>
    <message>
        <source>铅笔</source>
        <translation>Stift</translation>
    </message>
    <message>
        <source>文本输入</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>橡皮擦</source>
        <translation>Radierer</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>正在检测设备...
若长时间没有反应，请更换USB接口或重启设备</source>
        <translation>Geräte werden gesucht...
Wenn lange nichts passiert, einen anderen USB-Anschluss verwenden oder das Gerät neu starten</translation>
    </message>
    <message>
        <source>未检测到设备
请连接高拍仪或检查USB连接</source>
        <translation>Kein Gerät erkannt
Schließen Sie eine Dokumentenkamera an oder prüfen Sie die USB-Verbindung</translation>
    </message>
    <message>
        <source>设备已断开连接
请重新连接设备</source>
        <translation>Das Gerät wurde getrennt
Bitte schließen Sie es wieder an</translation>
    </message>
    <message>
        <source>WiFi 设备已连接：%1</source>
        <translation>WLAN-Gerät verbunden: %1</translation>
    </message>
    <message>
        <source>设备已连接：%1</source>
        <translation>Gerät verbunden: %1</translation>
    </message>
    <message>
        <source>WiFi 设备已断开：%1</source>
        <translation>WLAN-Gerät getrennt: %1</translation>
    </message>
    <message>
        <source>设备已断开：%1</source>
        <translation>Gerät getrennt: %1</translation>
    </message>
    <message>
        <source>新手引导</source>
        <translation>Einführung</translation>
    </message>
    <message>
        <source>拍摄文件保存成图片JPG、PNG或BMP格式</source>
        <translation>Fotos aufnehmen und als JPG-, PNG- oder BMP-Bilder speichern</translation>
    </message>
    <message>
        <source>扫描拍摄文档，保存成图片或文档PDF格式</source>
        <translation>Dokumente scannen und als Bilder oder PDF-Dokumente speichern</translation>
    </message>
    <message>
        <source>条码识别，按设定选项保存成图片或导出条码内容</source>
        <translation>Barcodes erkennen; je nach Einstellung Bilder speichern oder den Barcode-Inhalt exportieren</translation>
    </message>
    <message>
        <source>实时查看预览，白板标注绘图，保存标注图片</source>
        <translation>Live-Bild anzeigen, wie auf einem Whiteboard darauf zeichnen und das kommentierte Bild speichern</translation>
    </message>
    <message>
        <source>扫描书籍，按照设定选项保存成图片或文档</source>
        <translation>Bücher scannen und je nach Einstellung als Bilder oder Dokumente speichern</translation>
    </message>
    <message>
        <source>新手引导，打开新手引导提示</source>
        <translation>Einführung: diese Tour durch das Fenster zeigen</translation>
    </message>
    <message>
        <source>切换软件语言</source>
        <translation>Die Sprache der Anwendung wechseln</translation>
    </message>
    <message>
        <source>配置软件，导出软件配置和日志</source>
        <translation>Die Anwendung einrichten, ihre Einstellungen und Protokolle exportieren</translation>
    </message>
    <message>
        <source>选择主设备，切换设备分辨率，设置设备画面效果</source>
        <translation>Kamera, Auflösung und Bildeinstellungen wählen</translation>
    </message>
    <message>
        <source>选择对预览图像进行旋转、放大、缩小等工具</source>
        <translation>Vorschau drehen, vergrößern, verkleinern und mehr</translation>
    </message>
    <message>
        <source>选择拍照模式、剪切模式、输出格式等操作</source>
        <translation>Aufnahmemodus, Zuschnitt, Ausgabeformat und mehr wählen</translation>
    </message>
    <message>
        <source>更新失败: %1</source>
        <translation>Update fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Update wird vorbereitet...</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>Sie verwenden die neueste Version</translation>
    </message>
    <message>
        <source>摄像头权限</source>
        <translation>Kamerazugriff</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Der Berechtigungsvorgang konnte nicht ausgeführt werden. Bitte später erneut versuchen</translation>
    </message>
    <message>
        <source>正在等待摄像头授权…</source>
        <translation>Warten auf Kamerazugriff…</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Die Kamera ist durch das System oder Ihre Organisation eingeschränkt</translation>
    </message>
    <message>
        <source>需要摄像头权限才能预览和拍照</source>
        <translation>Für Vorschau und Aufnahme ist Kamerazugriff erforderlich</translation>
    </message>
    <message>
        <source>允许摄像头访问</source>
        <translation>Kamerazugriff erlauben</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Systemeinstellungen öffnen</translation>
    </message>
    <message>
        <source>适应屏幕</source>
        <translation>An Bildschirm anpassen</translation>
    </message>
    <message>
        <source>删除选中项</source>
        <translation>Ausgewählte löschen</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>图像数据无效</source>
        <translation>Die Bilddaten sind ungültig</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>无法创建临时文件</source>
        <translation>Eine temporäre Datei kann nicht erstellt werden</translation>
    </message>
    <message>
        <source>文件不存在，无法重命名</source>
        <translation>Die Datei existiert nicht und kann nicht umbenannt werden</translation>
    </message>
    <message>
        <source>重命名失败</source>
        <translation>Umbenennen fehlgeschlagen</translation>
    </message>
    <message>
        <source>同名文件已存在</source>
        <translation>Eine Datei mit diesem Namen existiert bereits</translation>
    </message>
    <message>
        <source>确认删除</source>
        <translation>Löschen bestätigen</translation>
    </message>
    <message>
        <source>确定要删除此图像吗？</source>
        <translation>Dieses Bild löschen?</translation>
    </message>
    <message>
        <source>确定要删除选中的图像吗？</source>
        <translation>Das ausgewählte Bild löschen?</translation>
    </message>
    <message>
        <source>确定要删除选中的 %1 个图像吗？</source>
        <translation>Die %1 ausgewählten Bilder löschen?</translation>
    </message>
    <message>
        <source>无法打开浏览器，请手动访问帮助页面：%1</source>
        <translation>Es konnte kein Browser geöffnet werden. Bitte rufen Sie die Hilfeseite selbst auf: %1</translation>
    </message>
    <message>
        <source>重命名失败：文件名过长，请缩短后重试</source>
        <translation>Umbenennen fehlgeschlagen: Der Name ist für das Dateisystem zu lang; bitte kürzen und erneut versuchen</translation>
    </message>
    <message>
        <source>无法使用此文件夹保存：%1</source>
        <translation>Dieser Ordner kann nicht zum Speichern verwendet werden: %1</translation>
    </message>
</context>
<context>
    <name>ModuleSettings</name>
    <message>
        <source>单码扫描</source>
        <translation>Einzelner Barcode</translation>
    </message>
    <message>
        <source>多码扫描</source>
        <translation>Mehrere Barcodes</translation>
    </message>
    <message>
        <source>网址访问</source>
        <translation>Webadresse öffnen</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (Bild)</translation>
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
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>日期时间</source>
        <translation>Datum und Uhrzeit</translation>
    </message>
    <message>
        <source>无后缀</source>
        <translation>Kein Suffix</translation>
    </message>
    <message>
        <source>条码内容</source>
        <translation>Barcode-Inhalt</translation>
    </message>
    <message>
        <source>拍照模式</source>
        <translation>Aufnahmemodus</translation>
    </message>
    <message>
        <source>拍照间隔</source>
        <translation>Aufnahmeintervall</translation>
    </message>
    <message>
        <source>扫码模式</source>
        <translation>Scanmodus</translation>
    </message>
    <message>
        <source>裁剪选择</source>
        <translation>Zuschnitt</translation>
    </message>
    <message>
        <source>输出效果</source>
        <translation>Ausgabeeffekt</translation>
    </message>
    <message>
        <source>输出格式</source>
        <translation>Ausgabeformat</translation>
    </message>
    <message>
        <source>命名方式</source>
        <translation>Benennung</translation>
    </message>
    <message>
        <source>命名前缀</source>
        <translation>Namenspräfix</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scannen</translation>
    </message>
    <message>
        <source>扫描单页</source>
        <translation>Einzelne Seite</translation>
    </message>
    <message>
        <source>扫描多页</source>
        <translation>Mehrere Seiten</translation>
    </message>
    <message>
        <source>扫描证件</source>
        <translation>Ausweis</translation>
    </message>
    <message>
        <source>正反面(左右横拼)</source>
        <translation>Vorder- und Rückseite (nebeneinander)</translation>
    </message>
    <message>
        <source>正反面(上下竖拼)</source>
        <translation>Vorder- und Rückseite (übereinander)</translation>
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
        <translation>Scanmodus</translation>
    </message>
    <message>
        <source>识别语言</source>
        <translation>Erkennungssprachen</translation>
    </message>
    <message>
        <source>手动拍照</source>
        <translation>Manuell</translation>
    </message>
    <message>
        <source>自动拍照</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>定时拍照</source>
        <translation>Zeitgesteuert</translation>
    </message>
    <message>
        <source>不裁剪</source>
        <translation>Kein Zuschnitt</translation>
    </message>
    <message>
        <source>自动裁剪</source>
        <translation>Automatischer Zuschnitt</translation>
    </message>
    <message>
        <source>自动裁剪(多图)</source>
        <translation>Automatischer Zuschnitt (mehrere)</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Benutzerdefiniert</translation>
    </message>
    <message>
        <source>自定义(矩形)</source>
        <translation>Benutzerdefiniert (Rechteck)</translation>
    </message>
    <message>
        <source>原图</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>灰度</source>
        <translation>Graustufen</translation>
    </message>
    <message>
        <source>黑白</source>
        <translation>Schwarzweiß</translation>
    </message>
    <message>
        <source>黑白（保留印章）</source>
        <translation>Schwarzweiß (Stempel erhalten)</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Präfix eingeben</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Foto</translation>
    </message>
    <message>
        <source>单页</source>
        <translation>Einzelseite</translation>
    </message>
    <message>
        <source>双页左翻</source>
        <translation>Doppelseite, links nach rechts</translation>
    </message>
    <message>
        <source>双页右翻</source>
        <translation>Doppelseite, rechts nach links</translation>
    </message>
    <message>
        <source>双页合并</source>
        <translation>Doppelseite zusammengefügt</translation>
    </message>
    <message>
        <source>自动取主页</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Linke Seite</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Rechte Seite</translation>
    </message>
    <message>
        <source>精细</source>
        <translation>Fein</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>分页模式</source>
        <translation>Seitenmodus</translation>
    </message>
    <message>
        <source>单页取页</source>
        <translation>Zu scannende Seite</translation>
    </message>
    <message>
        <source>黑白质量</source>
        <translation>Schwarzweiß-Qualität</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>Aufnahme beenden</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>Aufnahme starten</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>Die Kamera ist nicht initialisiert</translation>
    </message>
    <message>
        <source>命名前缀过长：文件名将超出文件系统允许的长度</source>
        <translation>Das Namenspräfix ist zu lang: Dateinamen würden die vom Dateisystem erlaubte Länge überschreiten</translation>
    </message>
    <message>
        <source>英语</source>
        <translation>Englisch</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>Chinesisch (vereinfacht)</translation>
    </message>
    <message>
        <source>繁体中文</source>
        <translation>Chinesisch (traditionell)</translation>
    </message>
    <message>
        <source>日语</source>
        <translation>Japanisch</translation>
    </message>
    <message>
        <source>韩语</source>
        <translation>Koreanisch</translation>
    </message>
    <message>
        <source>德语</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>法语</source>
        <translation>Französisch</translation>
    </message>
    <message>
        <source>西班牙语</source>
        <translation>Spanisch</translation>
    </message>
    <message>
        <source>意大利语</source>
        <translation>Italienisch</translation>
    </message>
    <message>
        <source>葡萄牙语</source>
        <translation>Portugiesisch</translation>
    </message>
    <message>
        <source>荷兰语</source>
        <translation>Niederländisch</translation>
    </message>
    <message>
        <source>波兰语</source>
        <translation>Polnisch</translation>
    </message>
    <message>
        <source>瑞典语</source>
        <translation>Schwedisch</translation>
    </message>
    <message>
        <source>捷克语</source>
        <translation>Tschechisch</translation>
    </message>
    <message>
        <source>罗马尼亚语</source>
        <translation>Rumänisch</translation>
    </message>
    <message>
        <source>土耳其语</source>
        <translation>Türkisch</translation>
    </message>
    <message>
        <source>俄语</source>
        <translation>Russisch</translation>
    </message>
</context>
<context>
    <name>NoticeBar</name>
    <message>
        <source>关闭</source>
        <translation>Aus</translation>
    </message>
</context>
<context>
    <name>OcrProgressPanel</name>
    <message>
        <source>取消</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>正在取消文字识别…</source>
        <translation>Texterkennung wird abgebrochen…</translation>
    </message>
    <message>
        <source>正在识别文字：第 %1 页，共 %2 页</source>
        <translation>Text wird erkannt: Seite %1 von %2</translation>
    </message>
</context>
<context>
    <name>OutputService</name>
    <message>
        <source>此页未丢失，已保存到文件夹：%1</source>
        <translation>Die Seite ist nicht verloren: Sie wurde im Ordner %1 aufbewahrt</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Ordner kann nicht erstellt werden: %1</translation>
    </message>
    <message>
        <source>图像为空，无法保存</source>
        <translation>Das Bild ist leer und kann nicht gespeichert werden</translation>
    </message>
    <message>
        <source>保存路径为空</source>
        <translation>Der Speicherordner ist leer</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Speichern fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>没有要保存的图像</source>
        <translation>Es gibt kein Bild zum Speichern</translation>
    </message>
    <message>
        <source>没有要导出的图像</source>
        <translation>Es gibt kein Bild zum Exportieren</translation>
    </message>
    <message>
        <source>无法创建 PDF: %1</source>
        <translation>PDF kann nicht erstellt werden: %1</translation>
    </message>
    <message>
        <source>Excel 导出失败: %1</source>
        <translation>Excel-Export fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>请先选择 OCR 识别语言</source>
        <translation>Wählen Sie zuerst eine OCR-Sprache</translation>
    </message>
    <message>
        <source>未识别到有效文字</source>
        <translation>Kein Text erkannt</translation>
    </message>
    <message>
        <source>输出文件为空</source>
        <translation>Die Ausgabedatei ist leer</translation>
    </message>
    <message>
        <source>识别结果与所选 OCR 语言不一致</source>
        <translation>Der erkannte Text passt nicht zur gewählten OCR-Sprache</translation>
    </message>
    <message>
        <source>生成的 Word/Excel 文件无效</source>
        <translation>Die geschriebene Word-/Excel-Datei ist ungültig</translation>
    </message>
    <message>
        <source>无法读取输出文件</source>
        <translation>Die Ausgabedatei kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>导出结果未通过校验</source>
        <translation>Das exportierte Ergebnis hat die Prüfung nicht bestanden</translation>
    </message>
    <message>
        <source>OCR 导出失败，请检查保存目录权限、磁盘空间及 OCR 是否可用</source>
        <translation>OCR-Export fehlgeschlagen. Prüfen Sie die Berechtigungen des Speicherordners, den freien Speicherplatz und ob OCR verfügbar ist</translation>
    </message>
    <message>
        <source>OCR 失败：%1，未保存文件</source>
        <translation>OCR fehlgeschlagen: %1; es wurde keine Datei gespeichert</translation>
    </message>
    <message>
        <source>OCR Word 失败：%1，未保存文件</source>
        <translation>OCR-Word fehlgeschlagen: %1; es wurde keine Datei gespeichert</translation>
    </message>
    <message>
        <source>文字识别已取消，未保存文件</source>
        <translation>Die Texterkennung wurde abgebrochen; es wurde keine Datei gespeichert</translation>
    </message>
    <message>
        <source>OCR 导出失败：%1</source>
        <translation>OCR-Export fehlgeschlagen: %1</translation>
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
        <translation>Schnelle Fotos mit Countdown und Serienaufnahme</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Präfix eingeben</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsViewModel</name>
    <message>
        <source>选择保存路径</source>
        <translation>Speicherordner wählen</translation>
    </message>
</context>
<context>
    <name>PhotoViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>Die Kamera ist nicht initialisiert</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Es kann kein Bild abgerufen werden</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Speichern des Bildes fehlgeschlagen</translation>
    </message>
    <message>
        <source>未生成有效图像</source>
        <translation>Es wurde kein gültiges Bild erzeugt</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>图片区域需要位于照片内，四角不能交叉，最多 64 个区域。</source>
        <translation>Bildbereiche müssen im Foto liegen, ihre Ecken dürfen sich nicht kreuzen, und es sind höchstens 64 Bereiche möglich.</translation>
    </message>
</context>
<context>
    <name>RecordingService</name>
    <message>
        <source>已在录制中</source>
        <translation>Aufnahme läuft bereits</translation>
    </message>
    <message>
        <source>无效的视频分辨率: %1x%2</source>
        <translation>Ungültige Videoauflösung: %1x%2</translation>
    </message>
    <message>
        <source>创建录制器失败</source>
        <translation>Erstellen des Rekorders fehlgeschlagen</translation>
    </message>
    <message>
        <source>启动录制失败</source>
        <translation>Starten der Aufnahme fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>ScanPedalInput</name>
    <message>
        <source>保存失败，请重试。</source>
        <translation>Speichern fehlgeschlagen, bitte erneut versuchen.</translation>
    </message>
    <message>
        <source>请只踩踏一个按键，不要同时按其他键。</source>
        <translation>Drücken Sie nur eine Taste und keine weiteren Tasten gleichzeitig.</translation>
    </message>
    <message>
        <source>请前往设置→系统权限，允许脚踏板的输入监控权限后返回重试。</source>
        <translation>Öffnen Sie Einstellungen → Systemberechtigungen, erlauben Sie die Eingabeüberwachung für das Fußpedal und versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>ScanPedalSettingsPage</name>
    <message>
        <source>踩下</source>
        <translation>Drücken</translation>
    </message>
    <message>
        <source>松开</source>
        <translation>Loslassen</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Fußpedal</translation>
    </message>
    <message>
        <source>绑定设备后，踩踏即可扫描。</source>
        <translation>Ist ein Gerät gebunden, scannt ein Tritt auf das Pedal.</translation>
    </message>
    <message>
        <source>设备绑定</source>
        <translation>Gerätebindung</translation>
    </message>
    <message>
        <source>启用脚踏板</source>
        <translation>Fußpedal aktivieren</translation>
    </message>
    <message>
        <source>学习后，踩踏一次触发当前模块扫描。仅在主窗口位于前台且未处理图片时生效。</source>
        <translation>Nach dem Anlernen scannt ein Tritt im aktuellen Modul. Nur wenn das Hauptfenster im Vordergrund ist und kein Bild verarbeitet wird.</translation>
    </message>
    <message>
        <source>
读取输入设备需要所在用户属于 input 组（加入后需重新登录），使用普通用户权限监听，不独占设备。请只绑定专用键盘式 HID 脚踏板；程序前台时识别踏板并过滤对应按键，后台时释放监听，踏板可能像键盘一样输入按键。普通键盘不要作为脚踏板绑定。</source>
        <translation>
Zum Lesen von Eingabegeräten muss der Benutzer zur Gruppe input gehören (nach dem Beitritt neu anmelden). Das Mithören erfolgt mit normalen Benutzerrechten und belegt das Gerät nicht exklusiv. Binden Sie nur ein eigenes Fußpedal vom Typ HID-Tastatur: Ist das Programm im Vordergrund, wird das Pedal erkannt und seine Taste gefiltert; im Hintergrund endet das Mithören und das Pedal kann wie eine Tastatur Tasten eingeben. Binden Sie keine gewöhnliche Tastatur als Fußpedal.</translation>
    </message>
    <message>
        <source>前往系统权限</source>
        <translation>Systemberechtigungen öffnen</translation>
    </message>
    <message>
        <source>已绑定设备</source>
        <translation>Gebundenes Gerät</translation>
    </message>
    <message>
        <source>触发按键</source>
        <translation>Auslösetaste</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>此平台暂不支持脚踏板绑定</source>
        <translation>Die Bindung eines Fußpedals wird auf dieser Plattform nicht unterstützt</translation>
    </message>
    <message>
        <source>输入监听不可用，请重启程序后重试</source>
        <translation>Eingabeüberwachung nicht verfügbar; starten Sie das Programm neu und versuchen Sie es erneut</translation>
    </message>
    <message>
        <source>未绑定</source>
        <translation>Nicht gebunden</translation>
    </message>
    <message>
        <source>未连接，请插入设备；更换接口后可能需要重新学习</source>
        <translation>Nicht verbunden: Schließen Sie das Gerät an; nach einem Anschlusswechsel muss es eventuell neu angelernt werden</translation>
    </message>
    <message>
        <source>设备身份不唯一，请重新学习</source>
        <translation>Die Geräteidentität ist nicht eindeutig; bitte neu anlernen</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Verbunden</translation>
    </message>
    <message>
        <source>已停用</source>
        <translation>Deaktiviert</translation>
    </message>
    <message>
        <source>请允许输入监控，然后返回重试</source>
        <translation>Erlauben Sie die Eingabeüberwachung und versuchen Sie es dann erneut</translation>
    </message>
    <message>
        <source>请先松开脚踏板，再踩踏扫描</source>
        <translation>Lassen Sie zuerst das Pedal los und treten Sie dann zum Scannen darauf</translation>
    </message>
    <message>
        <source>重新学习</source>
        <translation>Neu anlernen</translation>
    </message>
    <message>
        <source>开始学习</source>
        <translation>Anlernen starten</translation>
    </message>
    <message>
        <source>解除绑定</source>
        <translation>Bindung aufheben</translation>
    </message>
    <message>
        <source>学习脚踏板</source>
        <translation>Fußpedal anlernen</translation>
    </message>
    <message>
        <source>请踩下并松开脚踏板一次。学习期间不会扫描。</source>
        <translation>Treten Sie einmal auf das Fußpedal und lassen Sie es los. Während des Anlernens wird nicht gescannt.</translation>
    </message>
    <message>
        <source>踩下、松开、确认</source>
        <translation>Drücken, loslassen, bestätigen</translation>
    </message>
    <message>
        <source>等待踩踏</source>
        <translation>Warten auf Tritt</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>使用此绑定</source>
        <translation>Diese Bindung verwenden</translation>
    </message>
    <message>
        <source>已识别</source>
        <translation>Erkannt</translation>
    </message>
    <message>
        <source>设备：%1
按键：%2
请确认这是你的脚踏板。</source>
        <translation>Gerät: %1
Taste: %2
Bitte bestätigen Sie, dass dies Ihr Fußpedal ist.</translation>
    </message>
    <message>
        <source>设备已断开，请重新踩踏。</source>
        <translation>Das Gerät wurde getrennt; bitte erneut treten.</translation>
    </message>
    <message>
        <source>学习超时，原绑定未更改，请重试。</source>
        <translation>Zeitüberschreitung beim Anlernen; die Bindung ist unverändert. Bitte erneut versuchen.</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>标准压缩</source>
        <translation>Standardkomprimierung</translation>
    </message>
    <message>
        <source>低压缩率</source>
        <translation>Geringe Komprimierung</translation>
    </message>
    <message>
        <source>高压缩率</source>
        <translation>Hohe Komprimierung</translation>
    </message>
    <message>
        <source>保存未经裁剪、展平的拍摄原图，便于重新调整，会占用额外磁盘空间。此设置对后续扫描生效。关闭后，成功保存结果的原图将在下次扫描或退出时清理；失败、取消或尚未完整导出时仍保留。清理后无法重新调整历史书页。</source>
        <translation>Bewahrt die nicht zugeschnittenen, nicht geglätteten Originalaufnahmen auf, damit sie erneut angepasst werden können; belegt zusätzlichen Speicherplatz. Gilt für spätere Scans. Wenn aus, werden Originale erfolgreich gespeicherter Ergebnisse beim nächsten Scan oder beim Beenden entfernt; fehlgeschlagene, abgebrochene oder unvollständig exportierte bleiben erhalten. Entfernte Originale können nicht erneut angepasst werden.</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>图像</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Fußpedal</translation>
    </message>
    <message>
        <source>系统权限</source>
        <translation>Systemberechtigungen</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Gerätediagnose</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>图像压缩选项</source>
        <translation>Bildkomprimierung</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Buchscan</translation>
    </message>
    <message>
        <source>JPG(图像)</source>
        <translation>JPG (Bild)</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (Bild)</translation>
    </message>
    <message>
        <source>保留书扫原图</source>
        <translation>Buchscan-Originale behalten</translation>
    </message>
    <message>
        <source>保留拍摄原图，便于重新处理，会占用额外磁盘空间。</source>
        <translation>Originalaufnahmen zur erneuten Verarbeitung behalten; belegt zusätzlichen Speicherplatz.</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Standard wiederherstellen</translation>
    </message>
</context>
<context>
    <name>SharedCameraViewModel</name>
    <message>
        <source>等待授权的设备已断开</source>
        <translation>Das Gerät, das auf die Berechtigung wartete, wurde getrennt</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>Die Kamera ist durch das System oder Ihre Organisation eingeschränkt</translation>
    </message>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>Der Kamerazugriff ist nicht erlaubt. Erlauben Sie ihn in den Einstellungen unter „Systemberechtigungen“</translation>
    </message>
    <message>
        <source>摄像头没有画面，未保存。请检查摄像头的连接，或重新插拔摄像头。</source>
        <translation>Die Kamera zeigt kein Bild; nichts wurde gespeichert. Prüfen Sie den Anschluss der Kamera oder stecken Sie sie aus und wieder ein.</translation>
    </message>
</context>
<context>
    <name>SharedPreviewWidget</name>
    <message>
        <source>正在处理...</source>
        <translation>Verarbeitung...</translation>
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
        <translation>Für Live-Vorschau, Fotos und Aufnahmen</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Mikrofon</translation>
    </message>
    <message>
        <source>仅在录制声音时使用</source>
        <translation>Nur bei Tonaufnahmen verwendet</translation>
    </message>
    <message>
        <source>输入监控（脚踏板）</source>
        <translation>Eingabeüberwachung (Fußpedal)</translation>
    </message>
    <message>
        <source>用于学习脚踏板和踩踏扫描。读取输入设备需要当前用户属于 input 组；加入后需重新登录。</source>
        <translation>Zum Anlernen des Fußpedals und Scannen damit. Zum Lesen von Eingabegeräten muss der Benutzer zur Gruppe input gehören; nach dem Beitritt neu anmelden.</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>Berechtigung wird angefordert…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Erlaubt</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Noch nicht angefordert</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Nicht erlaubt</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Durch System oder Organisation eingeschränkt</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Vom System verwaltet</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Unbestimmt</translation>
    </message>
    <message>
        <source>请求访问</source>
        <translation>Zugriff anfordern</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Systemeinstellungen öffnen</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Der Berechtigungsvorgang konnte nicht ausgeführt werden. Bitte später erneut versuchen</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>软件更新</source>
        <translation>Software-Update</translation>
    </message>
    <message>
        <source>正在检查更新...</source>
        <translation>Suche nach Updates...</translation>
    </message>
    <message>
        <source>稍后</source>
        <translation>Später</translation>
    </message>
    <message>
        <source>立即更新</source>
        <translation>Jetzt aktualisieren</translation>
    </message>
    <message>
        <source>当前版本: v%1</source>
        <translation>Aktuelle Version: v%1</translation>
    </message>
    <message>
        <source>取消更新</source>
        <translation>Update abbrechen</translation>
    </message>
    <message>
        <source>发现新版本: v%1</source>
        <translation>Neue Version gefunden: v%1</translation>
    </message>
    <message>
        <source>可以更新到新版本</source>
        <translation>Eine neue Version ist verfügbar</translation>
    </message>
    <message>
        <source>正在下载...</source>
        <translation>Herunterladen...</translation>
    </message>
    <message>
        <source>正在下载... (%1 MB)</source>
        <translation>Herunterladen... (%1 MB)</translation>
    </message>
    <message>
        <source>正在下载... %1%</source>
        <translation>Herunterladen... %1%</translation>
    </message>
    <message>
        <source>更新已就绪，请重启应用</source>
        <translation>Das Update ist bereit; bitte starten Sie die Anwendung neu</translation>
    </message>
    <message>
        <source>已取消更新</source>
        <translation>Update abgebrochen</translation>
    </message>
    <message>
        <source>更新中...</source>
        <translation>Aktualisierung...</translation>
    </message>
    <message>
        <source>正在应用更新...</source>
        <translation>Update wird angewendet...</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Update wird vorbereitet...</translation>
    </message>
</context>
<context>
    <name>Varnel::UpdateService</name>
    <message>
        <source>准备更新失败</source>
        <translation>Vorbereiten des Updates fehlgeschlagen</translation>
    </message>
    <message>
        <source>Failed to launch update helper with admin privileges</source>
        <translation>Das Update-Hilfsprogramm konnte nicht mit Administratorrechten gestartet werden</translation>
    </message>
</context>
<context>
    <name>WatermarkPopup</name>
    <message>
        <source>内容</source>
        <translation>Inhalt</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>Schrift</translation>
    </message>
    <message>
        <source>字号</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>透明度</source>
        <translation>Deckkraft</translation>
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
        <translation>Deckend</translation>
    </message>
    <message>
        <source>半透明</source>
        <translation>Halbtransparent</translation>
    </message>
    <message>
        <source>水平显示</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>垂直显示</source>
        <translation>Vertikal</translation>
    </message>
    <message>
        <source>倾斜显示</source>
        <translation>Diagonal</translation>
    </message>
    <message>
        <source>内容填满整个页面</source>
        <translation>Inhalt füllt die ganze Seite</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上左边对齐</source>
        <translation>Oben links</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上居中对齐</source>
        <translation>Oben Mitte</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上右边对齐</source>
        <translation>Oben rechts</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上左边对齐</source>
        <translation>Mitte links</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上居中对齐</source>
        <translation>Mitte</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上右边对齐</source>
        <translation>Mitte rechts</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上左边对齐</source>
        <translation>Unten links</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上居中对齐</source>
        <translation>Unten Mitte</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上右边对齐</source>
        <translation>Unten rechts</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>选择图片水印</source>
        <translation>Wasserzeichenbild wählen</translation>
    </message>
    <message>
        <source>无水印</source>
        <translation>Kein Wasserzeichen</translation>
    </message>
    <message>
        <source>添加水印</source>
        <translation>Wasserzeichen hinzufügen</translation>
    </message>
    <message>
        <source>图片文件 (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>Bilddateien (*.png *.jpg *.jpeg *.bmp)</translation>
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
        <translation>Live-Bild mit Anmerkungen und Aufnahme</translation>
    </message>
</context>
<context>
    <name>WhiteboardViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>Die Kamera ist nicht initialisiert</translation>
    </message>
    <message>
        <source>视图未初始化</source>
        <translation>Die Ansicht ist nicht initialisiert</translation>
    </message>
    <message>
        <source>无法获取当前帧</source>
        <translation>Das aktuelle Bild kann nicht abgerufen werden</translation>
    </message>
    <message>
        <source>截图合成失败</source>
        <translation>Zusammensetzen des Bildschirmfotos fehlgeschlagen</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Speichern des Bildes fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>WifiDeviceDialog</name>
    <message>
        <source>WiFi 设备管理</source>
        <translation>WLAN-Geräte</translation>
    </message>
    <message>
        <source>搜索设备（路由器模式）</source>
        <translation>Geräte suchen (Router-Modus)</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>添加选中</source>
        <translation>Auswahl hinzufügen</translation>
    </message>
    <message>
        <source>手动添加</source>
        <translation>Manuell hinzufügen</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>最近使用（点击填入，右键删除）</source>
        <translation>Zuletzt verwendet (Klick zum Einfügen, Rechtsklick zum Entfernen)</translation>
    </message>
    <message>
        <source>STA 配置</source>
        <translation>STA-Einstellungen</translation>
    </message>
    <message>
        <source>显示密码</source>
        <translation>Passwort anzeigen</translation>
    </message>
    <message>
        <source>可选，留空自动</source>
        <translation>Optional; leer für automatisch</translation>
    </message>
    <message>
        <source>密码:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>静态IP:</source>
        <translation>Statische IP:</translation>
    </message>
    <message>
        <source>启用 STA</source>
        <translation>STA aktivieren</translation>
    </message>
    <message>
        <source>将设备连接至上方路由器 WiFi（STA 模式）</source>
        <translation>Das Gerät mit dem WLAN des obigen Routers verbinden (STA-Modus)</translation>
    </message>
    <message>
        <source>恢复 AP 模式</source>
        <translation>AP-Modus wiederherstellen</translation>
    </message>
    <message>
        <source>清除设备 STA 配置，恢复设备热点（AP）模式</source>
        <translation>Die STA-Einstellungen des Geräts löschen und seinen Hotspot-Modus (AP) wiederherstellen</translation>
    </message>
    <message>
        <source>历史配置（点击填入，右键移除记录）</source>
        <translation>Frühere Einstellungen (Klick zum Einfügen, Rechtsklick zum Entfernen)</translation>
    </message>
    <message>
        <source>隐藏密码</source>
        <translation>Passwort verbergen</translation>
    </message>
    <message>
        <source>静态IP: %1</source>
        <translation>Statische IP: %1</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>移除记录</source>
        <translation>Eintrag entfernen</translation>
    </message>
    <message>
        <source>正在搜索局域网设备</source>
        <translation>Geräte im lokalen Netzwerk werden gesucht</translation>
    </message>
    <message>
        <source>未找到设备，请确认WIFI设备已启动或连接路由器并重试</source>
        <translation>Kein Gerät gefunden. Stellen Sie sicher, dass das WLAN-Gerät eingeschaltet oder mit dem Router verbunden ist, und versuchen Sie es erneut</translation>
    </message>
</context>
<context>
    <name>OcrWorker</name>
    <message>
        <source>没有可识别的图像</source>
        <translation>Kein Bild zum Erkennen</translation>
    </message>
    <message>
        <source>文字识别不可用</source>
        <translation>Texterkennung ist nicht verfügbar</translation>
    </message>
    <message>
        <source>所选识别语言未安装</source>
        <translation>Die gewählte Erkennungssprache ist nicht installiert</translation>
    </message>
    <message>
        <source>文字识别失败</source>
        <translation>Texterkennung fehlgeschlagen</translation>
    </message>
    <message>
        <source>图像太小，未识别到文字</source>
        <translation>Das Bild ist zu klein; kein Text erkannt</translation>
    </message>
    <message>
        <source>未识别到文字</source>
        <translation>Kein Text erkannt</translation>
    </message>
    <message>
        <source>无法写入识别结果文件，请检查保存目录权限和磁盘空间</source>
        <translation>Der erkannte Text konnte nicht geschrieben werden; prüfen Sie die Rechte des Speicherordners und den freien Speicherplatz</translation>
    </message>
</context>
<context>
    <name>WholeFile</name>
    <message>
        <source>保存文件夹不可写入</source>
        <translation>In den Speicherordner kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>Der Dateiname ist zu lang</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>Der Datenträger ist voll</translation>
    </message>
    <message>
        <source>保存文件夹不存在</source>
        <translation>Der Speicherordner existiert nicht</translation>
    </message>
    <message>
        <source>目标不是普通文件</source>
        <translation>Das Ziel ist keine normale Datei</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
</TS>
