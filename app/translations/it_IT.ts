<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="zh_CN">
<context>
    <name>AppMessageBox</name>
    <message>
        <source>取消</source>
        <translation>Annulla</translation>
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
        <translation>Autorizzazione fotocamera</translation>
    </message>
    <message>
        <source>摄像头权限未允许，是否打开系统设置？</source>
        <translation>L'accesso alla fotocamera non è consentito. Aprire le impostazioni di sistema?</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>La fotocamera è limitata dal sistema o dalla tua organizzazione</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Impossibile eseguire l'operazione sui permessi. Riprova più tardi</translation>
    </message>
</context>
<context>
    <name>BarcodeModule</name>
    <message>
        <source>条码</source>
        <translation>Codice a barre</translation>
    </message>
    <message>
        <source>条码扫描，支持单码/多码识别、多种输出格式</source>
        <translation>Scansione di codici a barre: uno o più codici, vari formati di uscita</translation>
    </message>
</context>
<context>
    <name>BarcodeSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Inserisci un prefisso</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scansiona</translation>
    </message>
</context>
<context>
    <name>BarcodeViewModel</name>
    <message>
        <source>条码识别功能不可用</source>
        <translation>Il riconoscimento dei codici a barre non è disponibile</translation>
    </message>
    <message>
        <source>无法获取摄像头画面</source>
        <translation>Impossibile ottenere l'immagine della fotocamera</translation>
    </message>
    <message>
        <source>未识别到条码</source>
        <translation>Nessun codice a barre riconosciuto</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Salvataggio non riuscito: %1</translation>
    </message>
    <message>
        <source>未识别到条码或网址</source>
        <translation>Nessun codice a barre o indirizzo web riconosciuto</translation>
    </message>
    <message>
        <source>已识别：%1</source>
        <translation>Letto: %1</translation>
    </message>
</context>
<context>
    <name>BookGeometryDialog</name>
    <message>
        <source>边界由用户确认，请核对页边和正文是否完整。</source>
        <translation>I bordi sono stati confermati da te; controlla che i bordi della pagina e il testo siano completi.</translation>
    </message>
    <message>
        <source>书脊应在左右页之间连续延伸，不能折返或交叉。</source>
        <translation>Il dorso deve estendersi senza interruzioni tra la pagina sinistra e quella destra, senza tornare indietro né incrociarsi.</translation>
    </message>
    <message>
        <source>请将书脊控制点放在照片内。</source>
        <translation>Posiziona i punti di controllo del dorso all'interno della foto.</translation>
    </message>
    <message>
        <source>曲线越出照片或发生交叉，请调整页边弧线和书脊。</source>
        <translation>Una curva esce dalla foto o ne incrocia un'altra; regola le curve dei bordi e il dorso.</translation>
    </message>
    <message>
        <source>四角需要位于照片内，不能交叉或重叠。</source>
        <translation>I quattro angoli devono trovarsi nella foto e non possono incrociarsi né sovrapporsi.</translation>
    </message>
    <message>
        <source>物理页边无效或不连续，请调整四角、弧线和书脊。</source>
        <translation>I bordi della pagina non sono validi o sono interrotti; regola angoli, curve e dorso.</translation>
    </message>
    <message>
        <source>书页范围调整</source>
        <translation>Regola l'area della pagina</translation>
    </message>
    <message>
        <source>拖动圆点调整四角和书脊，拖动方点调整页边，双击方点拉直该边。滚轮缩放，中键或空格加拖动平移；Ctrl+Z 撤销，Ctrl+Y 重做，Ctrl+0 适合窗口，Ctrl+R 重置范围。</source>
        <translation>Trascina i punti rotondi per regolare angoli e dorso, quelli quadrati per regolare i bordi; un doppio clic su un punto quadrato raddrizza il suo bordo. La rotellina ingrandisce, il tasto centrale o Spazio più trascinamento sposta; Ctrl+Z annulla, Ctrl+Y ripeti, Ctrl+0 adatta alla finestra, Ctrl+R reimposta l'area.</translation>
    </message>
    <message>
        <source>自动检测未通过，当前为手动参考框，请对齐实际纸张边缘。</source>
        <translation>Il rilevamento automatico non è riuscito; questo è un riquadro di riferimento manuale. Allinealo ai bordi reali del foglio.</translation>
    </message>
    <message>
        <source>部分书页在照片外，只能确认当前可见范围。</source>
        <translation>Parte della pagina è fuori dalla foto; si può confermare solo l'area visibile.</translation>
    </message>
    <message>
        <source>书页边界</source>
        <translation>Bordi della pagina</translation>
    </message>
    <message>
        <source>图片区域</source>
        <translation>Aree immagine</translation>
    </message>
    <message>
        <source>删除所选图片区域</source>
        <translation>Elimina l'area immagine selezionata</translation>
    </message>
    <message>
        <source>恢复自动识别</source>
        <translation>Ripristina il riconoscimento automatico</translation>
    </message>
    <message>
        <source>拖动方点调整页边，双击方点拉直该边</source>
        <translation>Trascina i punti quadrati per regolare i bordi; un doppio clic raddrizza il bordo</translation>
    </message>
    <message>
        <source>图片区域：在空白位置拖动新增框，拖动框内移动、四角缩放，Delete 删除；Ctrl+Z 撤销，Ctrl+Y 重做。</source>
        <translation>Aree immagine: trascina su uno spazio vuoto per aggiungere un riquadro, trascina all'interno per spostarlo, dagli angoli per ridimensionarlo, Canc lo elimina; Ctrl+Z annulla, Ctrl+Y ripeti.</translation>
    </message>
    <message>
        <source>取消，保留原图</source>
        <translation>Annulla, mantieni l'originale</translation>
    </message>
    <message>
        <source>使用这些边界</source>
        <translation>Usa questi bordi</translation>
    </message>
    <message>
        <source>确认当前书页边界并处理</source>
        <translation>Conferma i bordi attuali della pagina ed elabora</translation>
    </message>
</context>
<context>
    <name>BookModule</name>
    <message>
        <source>书籍</source>
        <translation>Libro</translation>
    </message>
    <message>
        <source>书籍扫描，支持分页模式</source>
        <translation>Scansione di libri con modalità di pagina</translation>
    </message>
</context>
<context>
    <name>BookScanService</name>
    <message>
        <source>正在精修文字行，请稍候…</source>
        <translation>Rifinitura delle righe di testo, attendere…</translation>
    </message>
    <message>
        <source>正在校正书脊与页边…</source>
        <translation>Correzione del dorso e dei bordi della pagina…</translation>
    </message>
    <message>
        <source>正在生成展平图片…</source>
        <translation>Creazione dell'immagine appiattita…</translation>
    </message>
    <message>
        <source>正在生成黑白二值化图片…</source>
        <translation>Creazione dell'immagine in bianco e nero…</translation>
    </message>
    <message>
        <source>正在进行书页曲面展平…</source>
        <translation>Appiattimento della superficie della pagina…</translation>
    </message>
    <message>
        <source>正在校正文字行…</source>
        <translation>Raddrizzamento delle righe di testo…</translation>
    </message>
    <message>
        <source>正在检查并修复压页手指…</source>
        <translation>Ricerca e rimozione delle dita sulla pagina…</translation>
    </message>
    <message>
        <source>正在分析书页范围…</source>
        <translation>Analisi dell'area della pagina…</translation>
    </message>
    <message>
        <source>已完成几何校正，曲面展平未完成，请检查结果。</source>
        <translation>Geometria corretta, ma l'appiattimento non è stato completato; controlla il risultato.</translation>
    </message>
    <message>
        <source>已展平照片内可见书页。部分纸张超出画面，请检查页边及内容是否完整。</source>
        <translation>Le pagine visibili sono state appiattite. Parte del foglio è fuori dall'immagine; controlla che bordi e contenuto siano completi.</translation>
    </message>
    <message>
        <source>展平完成，请检查页边与书脊附近的内容。</source>
        <translation>Appiattimento completato; controlla il contenuto vicino ai bordi e al dorso.</translation>
    </message>
    <message>
        <source>书页展平完成</source>
        <translation>Appiattimento della pagina completato</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Elaborazione della pagina annullata; l'originale è stato conservato.</translation>
    </message>
    <message>
        <source>书页处理超过时限，已停止任务并保留原图。可调整书页范围后重试。</source>
        <translation>L'elaborazione della pagina ha richiesto troppo tempo ed è stata interrotta; l'originale è stato conservato. Regola l'area della pagina e riprova.</translation>
    </message>
    <message>
        <source>当前页边可能裁到文字，已保留原图。请向外调整页边后重试。</source>
        <translation>I bordi attuali potrebbero tagliare il testo; l'originale è stato conservato. Sposta i bordi verso l'esterno e riprova.</translation>
    </message>
    <message>
        <source>书页靠近照片边缘，无法确认正文是否被截断，已保留原图。请将整本书移入画面，或调整当前书页范围后重试。</source>
        <translation>La pagina è vicina al bordo della foto e non si può escludere testo tagliato; l'originale è stato conservato. Inquadra tutto il libro o regola l'area della pagina e riprova.</translation>
    </message>
    <message>
        <source>书页处理未完成，已保留原图。可检查并手动调整范围后重试。</source>
        <translation>L'elaborazione della pagina non è stata completata; l'originale è stato conservato. Controlla l'area, regolala a mano e riprova.</translation>
    </message>
    <message>
        <source>图文页面请使用双页范围调整，原图已保留。</source>
        <translation>Per le pagine con immagini regola l'area della doppia pagina; l'originale è stato conservato.</translation>
    </message>
    <message>
        <source>图像为空</source>
        <translation>L'immagine è vuota</translation>
    </message>
    <message>
        <source>书扫模型不可用，原图已保留。</source>
        <translation>I modelli per la scansione di libri non sono disponibili; l'originale è stato conservato.</translation>
    </message>
    <message>
        <source>无法读取书页图像，原图已保留。</source>
        <translation>Impossibile leggere l'immagine della pagina; l'originale è stato conservato.</translation>
    </message>
    <message>
        <source>书页处理未通过，原图已保留。请检查书页范围或版式。</source>
        <translation>L'elaborazione della pagina non ha superato la verifica; l'originale è stato conservato. Controlla l'area della pagina o l'impaginazione.</translation>
    </message>
    <message>
        <source>正在检测并展平书页…</source>
        <translation>Rilevamento e appiattimento delle pagine…</translation>
    </message>
    <message>
        <source>书页处理超时，原图已保留。</source>
        <translation>Tempo scaduto per l'elaborazione della pagina; l'originale è stato conservato.</translation>
    </message>
    <message>
        <source>书页展平完成，请检查图片区域与周围文字。</source>
        <translation>Appiattimento della pagina completato; controlla le aree immagine e il testo intorno.</translation>
    </message>
    <message>
        <source>书页处理失败，已保留原图。</source>
        <translation>Elaborazione della pagina non riuscita; l'originale è stato conservato.</translation>
    </message>
</context>
<context>
    <name>BookSettingsPanel</name>
    <message>
        <source>单页只输出所选一侧书页；双页左翻按左页、右页输出；双页右翻按右页、左页输出；双页合并输出一张横向拼图。</source>
        <translation>Pagina singola salva solo il lato scelto; doppia pagina da sinistra a destra salva prima la sinistra poi la destra; da destra a sinistra prima la destra poi la sinistra; doppia pagina unita salva un'unica immagine orizzontale.</translation>
    </message>
    <message>
        <source>自动优先取完整、占主要画面的书页；两页接近时首次取左页，扫描后保持所选侧。重新选择自动可重新判断。</source>
        <translation>Automatico prende la pagina completa che occupa la maggior parte dell'immagine; se si equivalgono, prima la sinistra, e dopo la scansione mantiene il lato scelto. Scegli di nuovo Automatico per decidere da capo.</translation>
    </message>
    <message>
        <source>正文和背景按黑白处理，检测到的红色、蓝色印章保留原色。</source>
        <translation>Testo e sfondo diventano in bianco e nero; i timbri rossi e blu rilevati mantengono il loro colore.</translation>
    </message>
    <message>
        <source>保留更细腻的笔画边缘，图片尺寸较大。</source>
        <translation>Mantiene bordi dei tratti più fini; file più grandi.</translation>
    </message>
    <message>
        <source>图片尺寸较小，便于查看和分享。</source>
        <translation>File più piccoli, comodi da vedere e condividere.</translation>
    </message>
    <message>
        <source>勾选后，文字为黑白，照片和插图保留明暗细节。取消勾选后，照片和插图也转成纯黑白。</source>
        <translation>Se selezionato, il testo è in bianco e nero mentre foto e illustrazioni mantengono le sfumature. Se deselezionato, anche foto e illustrazioni diventano in bianco e nero puro.</translation>
    </message>
    <message>
        <source>仅修复书页空白边缘的压页手指；遮住正文、图片或印章时保留原样。</source>
        <translation>Rimuove solo le dita sui margini vuoti; quelle che coprono testo, immagini o timbri restano come sono.</translation>
    </message>
    <message>
        <source>切换左/右页</source>
        <translation>Cambia pagina sinistra/destra</translation>
    </message>
    <message>
        <source>插图保留灰阶</source>
        <translation>Mantieni le sfumature delle illustrazioni</translation>
    </message>
    <message>
        <source>去除压页手指</source>
        <translation>Rimuovi le dita</translation>
    </message>
    <message>
        <source>黑白细字建议选择 PNG 或 PDF，可无损保存。JPG 会压缩文字边缘。</source>
        <translation>Per testo sottile in bianco e nero scegli PNG o PDF, che salvano senza perdita. Il JPG comprime i bordi del testo.</translation>
    </message>
    <message>
        <source>调整当前书页范围</source>
        <translation>Regola l'area della pagina attuale</translation>
    </message>
    <message>
        <source>拍下当前画面，拖动页边和书脊后处理</source>
        <translation>Acquisisce l'immagine attuale; trascina i bordi e il dorso, poi elabora</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Esporta</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Avvia</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Ferma</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scansiona</translation>
    </message>
    <message>
        <source>处理中…</source>
        <translation>Elaborazione…</translation>
    </message>
</context>
<context>
    <name>BookViewModel</name>
    <message>
        <source>当前取页：未检测到所选书页</source>
        <translation>Pagina attuale: la pagina scelta non è stata trovata</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Pagina destra</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Pagina sinistra</translation>
    </message>
    <message>
        <source>（手动）</source>
        <translation> (manuale)</translation>
    </message>
    <message>
        <source>（已保持）</source>
        <translation> (mantenuta)</translation>
    </message>
    <message>
        <source>（自动）</source>
        <translation> (automatica)</translation>
    </message>
    <message>
        <source>当前取页：%1%2</source>
        <translation>Pagina attuale: %1%2</translation>
    </message>
    <message>
        <source>当前取页：唯一书页</source>
        <translation>Pagina attuale: l'unica pagina</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>La fotocamera non è inizializzata</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Impossibile ottenere un'immagine</translation>
    </message>
    <message>
        <source>书页处理已停止：%1</source>
        <translation>Elaborazione della pagina interrotta: %1</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Elaborazione della pagina annullata; l'originale è stato conservato.</translation>
    </message>
    <message>
        <source>处理或保存图片时发生异常。</source>
        <translation>Si è verificato un errore durante l'elaborazione o il salvataggio dell'immagine.</translation>
    </message>
    <message>
        <source>无法保存原图，请检查保存目录或磁盘空间。</source>
        <translation>Impossibile salvare l'originale; controlla la cartella di salvataggio o lo spazio libero su disco.</translation>
    </message>
    <message>
        <source>书页处理失败，未生成扫描结果。%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Elaborazione della pagina non riuscita; nessuna scansione prodotta. %1
L'originale è salvato in: %2; fai clic su «Regola l'area della pagina attuale» per elaborarlo a mano.</translation>
    </message>
    <message>
        <source>检测到空白页，已跳过</source>
        <translation>Pagina vuota rilevata e saltata</translation>
    </message>
    <message>
        <source>书页处理未完成：%1
原图路径：%2</source>
        <translation>Elaborazione della pagina non completata: %1
Originale: %2</translation>
    </message>
    <message>
        <source>未检测到所选书页，已保留原图。请将所选侧书页移入画面，或重新选择自动取主页。</source>
        <translation>La pagina scelta non è stata trovata; l'originale è stato conservato. Inquadra quella pagina o scegli di nuovo Automatico.</translation>
    </message>
    <message>
        <source>双页合并所需内存不足，已保留原图。请关闭其他程序后重试。</source>
        <translation>Memoria insufficiente per unire la doppia pagina; l'originale è stato conservato. Chiudi altri programmi e riprova.</translation>
    </message>
    <message>
        <source>当前版本未启用书页范围修正功能</source>
        <translation>La correzione dell'area della pagina non è disponibile in questa versione</translation>
    </message>
    <message>
        <source>正在识别书页范围…</source>
        <translation>Rilevamento dell'area della pagina…</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Salvataggio non riuscito: %1</translation>
    </message>
    <message>
        <source>未检测到所选书页，请调整位置或重新选择自动取主页。</source>
        <translation>La pagina scelta non è stata trovata; regola la posizione o scegli di nuovo Automatico.</translation>
    </message>
    <message>
        <source>无法打开书籍照片：%1</source>
        <translation>Impossibile aprire la foto del libro: %1</translation>
    </message>
    <message>
        <source>已载入保存的页边和处理参数，可调整后重新生成。</source>
        <translation>Sono stati caricati i bordi e le impostazioni salvati; regolali ed elabora di nuovo.</translation>
    </message>
    <message>
        <source>已取消，原图未修改</source>
        <translation>Annullato; l'originale non è stato modificato</translation>
    </message>
    <message>
        <source>请检查页边与书脊附近的内容。</source>
        <translation>Controllare i margini della pagina e il contenuto vicino al dorso.</translation>
    </message>
    <message>
        <source>本页需要复核：%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Questa pagina va controllata: %1
L'originale è salvato in: %2; fare clic su «Regola l'area della pagina corrente» per correggerla a mano.</translation>
    </message>
</context>
<context>
    <name>CacheItemWidget</name>
    <message>
        <source>左旋</source>
        <translation>Ruota a sinistra</translation>
    </message>
    <message>
        <source>右旋</source>
        <translation>Ruota a destra</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Sposta su</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Sposta giù</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Elimina</translation>
    </message>
</context>
<context>
    <name>CacheListWidget</name>
    <message>
        <source>删除</source>
        <translation>Elimina</translation>
    </message>
    <message>
        <source>确定删除此缓存图片？</source>
        <translation>Eliminare questa immagine dalla cache?</translation>
    </message>
</context>
<context>
    <name>CameraPropertiesDialog</name>
    <message>
        <source>亮度</source>
        <translation>Luminosità</translation>
    </message>
    <message>
        <source>对比度</source>
        <translation>Contrasto</translation>
    </message>
    <message>
        <source>饱和度</source>
        <translation>Saturazione</translation>
    </message>
    <message>
        <source>锐度</source>
        <translation>Nitidezza</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>Guadagno</translation>
    </message>
    <message>
        <source>伽马</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>色调</source>
        <translation>Tonalità</translation>
    </message>
    <message>
        <source>白平衡模式</source>
        <translation>Modalità bilanciamento del bianco</translation>
    </message>
    <message>
        <source>自动白平衡</source>
        <translation>Bilanciamento del bianco automatico</translation>
    </message>
    <message>
        <source>手动白平衡</source>
        <translation>Bilanciamento del bianco manuale</translation>
    </message>
    <message>
        <source>色温</source>
        <translation>Temperatura colore</translation>
    </message>
    <message>
        <source>LED 亮度</source>
        <translation>Luminosità LED</translation>
    </message>
    <message>
        <source>曝光模式</source>
        <translation>Modalità di esposizione</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automatico</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manuale</translation>
    </message>
    <message>
        <source>曝光时间</source>
        <translation>Tempo di esposizione</translation>
    </message>
    <message>
        <source>对焦模式</source>
        <translation>Modalità di messa a fuoco</translation>
    </message>
    <message>
        <source>自动对焦 (AF)</source>
        <translation>Messa a fuoco automatica (AF)</translation>
    </message>
    <message>
        <source>手动对焦 (MF)</source>
        <translation>Messa a fuoco manuale (MF)</translation>
    </message>
    <message>
        <source>对焦距离</source>
        <translation>Distanza di messa a fuoco</translation>
    </message>
    <message>
        <source>背光补偿</source>
        <translation>Compensazione controluce</translation>
    </message>
    <message>
        <source>电源频率</source>
        <translation>Frequenza di rete</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Disattivato</translation>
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
        <translation>Diaframma</translation>
    </message>
    <message>
        <source>水平转动</source>
        <translation>Panoramica</translation>
    </message>
    <message>
        <source>俯仰</source>
        <translation>Inclinazione</translation>
    </message>
    <message>
        <source>翻滚</source>
        <translation>Rollio</translation>
    </message>
    <message>
        <source>色彩</source>
        <translation>Colore</translation>
    </message>
    <message>
        <source>高级</source>
        <translation>Avanzate</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Dispositivo</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Proprietà</translation>
    </message>
    <message>
        <source>相机属性</source>
        <translation>Proprietà della fotocamera</translation>
    </message>
    <message>
        <source>设备已断开，无法继续调节属性</source>
        <translation>Il dispositivo è stato scollegato; non è più possibile regolarne le proprietà</translation>
    </message>
    <message>
        <source>此设备不支持对焦距离调节</source>
        <translation>Questo dispositivo non supporta la regolazione della distanza di messa a fuoco</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Ripristina predefiniti</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关</source>
        <translation>No</translation>
    </message>
    <message>
        <source>开</source>
        <translation>Sì</translation>
    </message>
    <message>
        <source>电量</source>
        <translation>Batteria</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>Ho capito</translation>
    </message>
    <message>
        <source>恢复默认失败，请重试</source>
        <translation>Ripristino dei predefiniti non riuscito, riprova</translation>
    </message>
    <message>
        <source>部分设备属性读取失败</source>
        <translation>Alcune proprietà del dispositivo non sono state lette</translation>
    </message>
    <message>
        <source>无法读取设备属性</source>
        <translation>Impossibile leggere le proprietà del dispositivo</translation>
    </message>
</context>
<context>
    <name>CameraService</name>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>L'accesso alla fotocamera non è consentito. Consentilo nelle impostazioni, in "Permessi di sistema"</translation>
    </message>
</context>
<context>
    <name>CaptureProcessor</name>
    <message>
        <source>输入图像为空</source>
        <translation>L'immagine di ingresso è vuota</translation>
    </message>
    <message>
        <source>开始处理...</source>
        <translation>Avvio dell'elaborazione...</translation>
    </message>
    <message>
        <source>裁剪处理...</source>
        <translation>Ritaglio...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>I bordi del ritaglio non possono essere corretti in modo sicuro. Regola l'area di ritaglio e riprova.</translation>
    </message>
    <message>
        <source>应用效果...</source>
        <translation>Applicazione dell'effetto...</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>Effetto immagine non riuscito. Controlla i file dei modelli e riprova.</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Completato</translation>
    </message>
    <message>
        <source>文字太淡，无法清晰转为黑白，本页已改为灰度。</source>
        <translation>Il testo è troppo chiaro per il bianco e nero; questa pagina è stata mantenuta in scala di grigi.</translation>
    </message>
    <message>
        <source>未找到页面边缘，已保存整个画面。</source>
        <translation>Nessun bordo della pagina trovato; è stata salvata l'intera immagine.</translation>
    </message>
    <message>
        <source>找到的轮廓不像一页纸，已保存整个画面。</source>
        <translation>Il contorno trovato non sembra una pagina; è stata salvata l'intera immagine.</translation>
    </message>
</context>
<context>
    <name>CheckableComboBox</name>
    <message>
        <source>搜索...</source>
        <translation>Cerca...</translation>
    </message>
    <message>
        <source>请选择语言</source>
        <translation>Seleziona le lingue</translation>
    </message>
    <message>
        <source>已选 %1 种语言</source>
        <translation>%1 lingue selezionate</translation>
    </message>
</context>
<context>
    <name>DiagnosticsPanel</name>
    <message>
        <source>摄像头</source>
        <translation>Fotocamera</translation>
    </message>
    <message>
        <source>输入监控</source>
        <translation>Monitoraggio input</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Microfono</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>Richiesta di autorizzazione…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Consentito</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Non ancora richiesto</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Non consentito</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Limitato dal sistema o dall'organizzazione</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Gestito dal sistema</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Indeterminato</translation>
    </message>
    <message>
        <source>受支持</source>
        <translation>Supportato</translation>
    </message>
    <message>
        <source>已检测，无法读取 VID/PID</source>
        <translation>Rilevato, VID/PID illeggibile</translation>
    </message>
    <message>
        <source>其他视频设备</source>
        <translation>Altro dispositivo video</translation>
    </message>
    <message>
        <source>USB（已确认）</source>
        <translation>USB (confermato)</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Altro</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Sconosciuto</translation>
    </message>
    <message>
        <source>应用：%1</source>
        <translation>Applicazione: %1</translation>
    </message>
    <message>
        <source>操作系统：%1</source>
        <translation>Sistema operativo: %1</translation>
    </message>
    <message>
        <source>内核：%1</source>
        <translation>Kernel: %1</translation>
    </message>
    <message>
        <source>架构：%1</source>
        <translation>Architettura: %1</translation>
    </message>
    <message>
        <source>FOLICA：%1</source>
        <translation>FOLICA: %1</translation>
    </message>
    <message>
        <source>%1权限：%2</source>
        <translation>Permesso %1: %2</translation>
    </message>
    <message>
        <source>未检测到连接设备</source>
        <translation>Nessun dispositivo collegato rilevato</translation>
    </message>
    <message>
        <source>显示 %1 个，共 %2 个</source>
        <translation>%1 di %2 visualizzati</translation>
    </message>
    <message>
        <source>共 %1 个</source>
        <translation>%1 in totale</translation>
    </message>
    <message>
        <source>设备枚举尚未完成</source>
        <translation>L'enumerazione dei dispositivi non è terminata</translation>
    </message>
    <message>
        <source>诊断接口不可用</source>
        <translation>L'interfaccia di diagnostica non è disponibile</translation>
    </message>
    <message>
        <source>设备诊断不可用，错误码：%1</source>
        <translation>Diagnostica dei dispositivi non disponibile, codice di errore: %1</translation>
    </message>
    <message>
        <source>未命名设备</source>
        <translation>Dispositivo senza nome</translation>
    </message>
    <message>
        <source>不可用</source>
        <translation>Non disponibile</translation>
    </message>
    <message>
        <source>设备 ID 已截断</source>
        <translation>ID dispositivo troncato</translation>
    </message>
    <message>
        <source>SDK 支持（不代表一定可打开）</source>
        <translation>Supportato dall'SDK (l'apertura non è garantita)</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Diagnostica dispositivi</translation>
    </message>
    <message>
        <source>用于检查当前系统环境和已连接的视频设备。设备接入或移除后会自动更新。</source>
        <translation>Controlla l'ambiente di sistema e i dispositivi video collegati. Si aggiorna quando i dispositivi vengono collegati o rimossi.</translation>
    </message>
    <message>
        <source>系统摘要</source>
        <translation>Riepilogo di sistema</translation>
    </message>
    <message>
        <source>本机连接设备</source>
        <translation>Dispositivi collegati a questo computer</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Dispositivo</translation>
    </message>
    <message>
        <source>识别结果</source>
        <translation>Risultato</translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation>Connessione</translation>
    </message>
    <message>
        <source>复制设备信息</source>
        <translation>Copia informazioni dispositivo</translation>
    </message>
    <message>
        <source>导出诊断包</source>
        <translation>Esporta pacchetto di diagnostica</translation>
    </message>
    <message>
        <source>设备信息已复制</source>
        <translation>Informazioni del dispositivo copiate</translation>
    </message>
    <message>
        <source>ZIP 文件 (*.zip)</source>
        <translation>File ZIP (*.zip)</translation>
    </message>
    <message>
        <source>正在导出诊断包…</source>
        <translation>Esportazione del pacchetto di diagnostica…</translation>
    </message>
    <message>
        <source>已导出至：
%1</source>
        <translation>Esportato in:
%1</translation>
    </message>
</context>
<context>
    <name>DiagnosticsService</name>
    <message>
        <source>无法创建诊断临时目录</source>
        <translation>Impossibile creare la cartella temporanea di diagnostica</translation>
    </message>
    <message>
        <source>无法写入诊断摘要</source>
        <translation>Impossibile scrivere il riepilogo di diagnostica</translation>
    </message>
    <message>
        <source>无法复制诊断日志</source>
        <translation>Impossibile copiare i log di diagnostica</translation>
    </message>
    <message>
        <source>无法复制崩溃文件</source>
        <translation>Impossibile copiare i file di arresto anomalo</translation>
    </message>
    <message>
        <source>无法生成诊断压缩包</source>
        <translation>Impossibile creare l'archivio di diagnostica</translation>
    </message>
    <message>
        <source>无法写入目标文件</source>
        <translation>Impossibile scrivere il file di destinazione</translation>
    </message>
    <message>
        <source>无法保存诊断压缩包</source>
        <translation>Impossibile salvare l'archivio di diagnostica</translation>
    </message>
</context>
<context>
    <name>DocumentModule</name>
    <message>
        <source>文档</source>
        <translation>Documento</translation>
    </message>
    <message>
        <source>扫描文档，支持自动裁剪、多页扫描、证件扫描</source>
        <translation>Scansione di documenti: ritaglio automatico, più pagine e documenti d'identità</translation>
    </message>
</context>
<context>
    <name>DocumentSettingsPanel</name>
    <message>
        <source>导出</source>
        <translation>Esporta</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Inserisci un prefisso</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scansiona</translation>
    </message>
</context>
<context>
    <name>FocusPopup</name>
    <message>
        <source>自动对焦</source>
        <translation>Messa a fuoco automatica</translation>
    </message>
    <message>
        <source>手动对焦</source>
        <translation>Messa a fuoco manuale</translation>
    </message>
    <message>
        <source>近</source>
        <translation>Vicino</translation>
    </message>
    <message>
        <source>远</source>
        <translation>Lontano</translation>
    </message>
</context>
<context>
    <name>GuideDialog</name>
    <message>
        <source>下一个</source>
        <translation>Avanti</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Salta</translation>
    </message>
</context>
<context>
    <name>ImageProcessingService</name>
    <message>
        <source>正在旋转图像...</source>
        <translation>Rotazione dell'immagine...</translation>
    </message>
    <message>
        <source>图像转换失败</source>
        <translation>Conversione dell'immagine non riuscita</translation>
    </message>
    <message>
        <source>旋转完成</source>
        <translation>Rotazione completata</translation>
    </message>
    <message>
        <source>正在缩放图像...</source>
        <translation>Ridimensionamento dell'immagine...</translation>
    </message>
    <message>
        <source>缩放完成</source>
        <translation>Ridimensionamento completato</translation>
    </message>
    <message>
        <source>检测完成</source>
        <translation>Rilevamento completato</translation>
    </message>
    <message>
        <source>正在检测文档边缘...</source>
        <translation>Rilevamento dei bordi del documento...</translation>
    </message>
    <message>
        <source>正在检测多个区域...</source>
        <translation>Rilevamento di più aree...</translation>
    </message>
    <message>
        <source>正在裁剪图像...</source>
        <translation>Ritaglio dell'immagine...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>I bordi del ritaglio non possono essere corretti in modo sicuro. Regola l'area di ritaglio e riprova.</translation>
    </message>
    <message>
        <source>裁剪完成</source>
        <translation>Ritaglio completato</translation>
    </message>
    <message>
        <source>正在转换灰度...</source>
        <translation>Conversione in scala di grigi...</translation>
    </message>
    <message>
        <source>灰度转换完成</source>
        <translation>Conversione in scala di grigi completata</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>Effetto immagine non riuscito. Controlla i file dei modelli e riprova.</translation>
    </message>
    <message>
        <source>正在添加水印...</source>
        <translation>Aggiunta della filigrana...</translation>
    </message>
    <message>
        <source>水印添加完成</source>
        <translation>Filigrana aggiunta</translation>
    </message>
    <message>
        <source>输入图像为空</source>
        <translation>L'immagine di ingresso è vuota</translation>
    </message>
    <message>
        <source>正在旋转...</source>
        <translation>Rotazione...</translation>
    </message>
    <message>
        <source>正在裁剪...</source>
        <translation>Ritaglio...</translation>
    </message>
    <message>
        <source>正在自动裁剪...</source>
        <translation>Ritaglio automatico...</translation>
    </message>
    <message>
        <source>正在应用效果...</source>
        <translation>Applicazione dell'effetto...</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Completato</translation>
    </message>
    <message>
        <source>无效的图像或路径</source>
        <translation>Immagine o percorso non valido</translation>
    </message>
    <message>
        <source>正在保存图像...</source>
        <translation>Salvataggio dell'immagine...</translation>
    </message>
    <message>
        <source>保存失败，错误码: %1</source>
        <translation>Salvataggio non riuscito, codice di errore: %1</translation>
    </message>
    <message>
        <source>保存完成</source>
        <translation>Salvato</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择保存路径</source>
        <translation>Scegli la cartella di salvataggio</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Impossibile creare la cartella: %1</translation>
    </message>
    <message>
        <source>没有可以打开此文件的程序：%1</source>
        <translation>Nessun programma può aprire questo file: %1</translation>
    </message>
    <message>
        <source>没有可以打开文件夹的程序：%1</source>
        <translation>Nessun programma può aprire la cartella: %1</translation>
    </message>
    <message>
        <source>正在导出：等待导出完成，还是取消导出并退出？</source>
        <translation>È in corso un'esportazione: attendere che finisca o annullarla e uscire?</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>Attendi</translation>
    </message>
    <message>
        <source>取消并退出</source>
        <translation>Annulla ed esci</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Aiuto</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Lingua</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Impostazioni</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Cerca aggiornamenti</translation>
    </message>
    <message>
        <source>偏好设置</source>
        <translation>Preferenze</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>Tema</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Chiaro</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>Scuro</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Esporta</translation>
    </message>
    <message>
        <source>日志与诊断</source>
        <translation>Log e diagnostica</translation>
    </message>
    <message>
        <source>在线帮助</source>
        <translation>Guida in linea</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Foto</translation>
    </message>
    <message>
        <source>文档</source>
        <translation>Documento</translation>
    </message>
    <message>
        <source>条码</source>
        <translation>Codice a barre</translation>
    </message>
    <message>
        <source>展台</source>
        <translation>Lavagna</translation>
    </message>
    <message>
        <source>书籍</source>
        <translation>Libro</translation>
    </message>
    <message>
        <source>设备选择</source>
        <translation>Dispositivo</translation>
    </message>
    <message>
        <source>WiFi 设备</source>
        <translation>Dispositivi Wi-Fi</translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>Risoluzione</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Scegli</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Sfoglia</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Scansione di libri</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Sconosciuto</translation>
    </message>
    <message>
        <source>%1模块设置
(开发中...)</source>
        <translation>Impostazioni del modulo %1
(in sviluppo...)</translation>
    </message>
    <message>
        <source>删除选中</source>
        <translation>Elimina selezionati</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Seleziona tutto</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Elimina</translation>
    </message>
    <message>
        <source>确定删除选中的缓存图片？</source>
        <translation>Eliminare le immagini selezionate dalla cache?</translation>
    </message>
    <message>
        <source>取消全选</source>
        <translation>Deseleziona tutto</translation>
    </message>
    <message>
        <source>退出全屏</source>
        <translation>Esci da schermo intero</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Schermo intero</translation>
    </message>
    <message>
        <source>水印</source>
        <translation>Filigrana</translation>
    </message>
    <message>
        <source>对焦</source>
        <translation>Messa a fuoco</translation>
    </message>
    <message>
        <source>左旋转</source>
        <translation>Ruota a sinistra</translation>
    </message>
    <message>
        <source>右旋转</source>
        <translation>Ruota a destra</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Riduci</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Ingrandisci</translation>
    </message>
    <message>
        <source>1:1 显示</source>
        <translation>Dimensioni reali</translation>
    </message>
    <message>
        <source>冻结</source>
        <translation>Blocca immagine</translation>
    </message>
    <message>
        <source>画笔大小</source>
        <translation>Dimensione pennello</translation>
    </message>
    <message>
        <source>颜色选择</source>
        <translation>Colore</translation>
    </message>
    <message>
        <source>选择颜色</source>
        <translation>Seleziona colore</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Sposta</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Rettangolo</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Linea</translation>
    </message>
    <message>
        <source>箭头</source>
        <translation>Freccia</translation>
    </message>
    <message>
        <source>铅笔</source>
        <translation>Matita</translation>
    </message>
    <message>
        <source>文本输入</source>
        <translation>Testo</translation>
    </message>
    <message>
        <source>橡皮擦</source>
        <translation>Gomma</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Cancella tutto</translation>
    </message>
    <message>
        <source>正在检测设备...
若长时间没有反应，请更换USB接口或重启设备</source>
        <translation>Rilevamento dei dispositivi...
Se non succede nulla per molto tempo, prova un'altra porta USB o riavvia il dispositivo</translation>
    </message>
    <message>
        <source>未检测到设备
请连接高拍仪或检查USB连接</source>
        <translation>Nessun dispositivo rilevato
Collega una fotocamera per documenti o controlla il collegamento USB</translation>
    </message>
    <message>
        <source>设备已断开连接
请重新连接设备</source>
        <translation>Il dispositivo è stato scollegato
Ricollegalo</translation>
    </message>
    <message>
        <source>WiFi 设备已连接：%1</source>
        <translation>Dispositivo Wi-Fi collegato: %1</translation>
    </message>
    <message>
        <source>设备已连接：%1</source>
        <translation>Dispositivo collegato: %1</translation>
    </message>
    <message>
        <source>WiFi 设备已断开：%1</source>
        <translation>Dispositivo Wi-Fi scollegato: %1</translation>
    </message>
    <message>
        <source>设备已断开：%1</source>
        <translation>Dispositivo scollegato: %1</translation>
    </message>
    <message>
        <source>新手引导</source>
        <translation>Guida introduttiva</translation>
    </message>
    <message>
        <source>拍摄文件保存成图片JPG、PNG或BMP格式</source>
        <translation>Scatta foto e salvale come immagini JPG, PNG o BMP</translation>
    </message>
    <message>
        <source>扫描拍摄文档，保存成图片或文档PDF格式</source>
        <translation>Scansiona documenti e salvali come immagini o documenti PDF</translation>
    </message>
    <message>
        <source>条码识别，按设定选项保存成图片或导出条码内容</source>
        <translation>Riconosci codici a barre; salva immagini o esporta il contenuto dei codici secondo le impostazioni</translation>
    </message>
    <message>
        <source>实时查看预览，白板标注绘图，保存标注图片</source>
        <translation>Mostra l'immagine dal vivo, annotala come su una lavagna e salva l'immagine annotata</translation>
    </message>
    <message>
        <source>扫描书籍，按照设定选项保存成图片或文档</source>
        <translation>Scansiona libri e salvali come immagini o documenti secondo le impostazioni</translation>
    </message>
    <message>
        <source>新手引导，打开新手引导提示</source>
        <translation>Guida introduttiva: mostra questa panoramica della finestra</translation>
    </message>
    <message>
        <source>切换软件语言</source>
        <translation>Cambia la lingua dell'applicazione</translation>
    </message>
    <message>
        <source>配置软件，导出软件配置和日志</source>
        <translation>Configura l'applicazione, esporta impostazioni e log</translation>
    </message>
    <message>
        <source>选择主设备，切换设备分辨率，设置设备画面效果</source>
        <translation>Scegli la fotocamera, la risoluzione e le impostazioni dell'immagine</translation>
    </message>
    <message>
        <source>选择对预览图像进行旋转、放大、缩小等工具</source>
        <translation>Ruota, ingrandisci o riduci l'anteprima e altro</translation>
    </message>
    <message>
        <source>选择拍照模式、剪切模式、输出格式等操作</source>
        <translation>Scegli modalità di acquisizione, ritaglio, formato di uscita e altro</translation>
    </message>
    <message>
        <source>更新失败: %1</source>
        <translation>Aggiornamento non riuscito: %1</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Preparazione dell'aggiornamento...</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>Hai già la versione più recente</translation>
    </message>
    <message>
        <source>摄像头权限</source>
        <translation>Autorizzazione fotocamera</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Impossibile eseguire l'operazione sui permessi. Riprova più tardi</translation>
    </message>
    <message>
        <source>正在等待摄像头授权…</source>
        <translation>In attesa dell'autorizzazione della fotocamera…</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>La fotocamera è limitata dal sistema o dalla tua organizzazione</translation>
    </message>
    <message>
        <source>需要摄像头权限才能预览和拍照</source>
        <translation>Per l'anteprima e l'acquisizione serve l'autorizzazione della fotocamera</translation>
    </message>
    <message>
        <source>允许摄像头访问</source>
        <translation>Consenti l'accesso alla fotocamera</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Apri le impostazioni di sistema</translation>
    </message>
    <message>
        <source>适应屏幕</source>
        <translation>Adatta allo schermo</translation>
    </message>
    <message>
        <source>删除选中项</source>
        <translation>Elimina selezionati</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Apri</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copia</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rinomina</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Avviso</translation>
    </message>
    <message>
        <source>图像数据无效</source>
        <translation>I dati dell'immagine non sono validi</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Errore</translation>
    </message>
    <message>
        <source>无法创建临时文件</source>
        <translation>Impossibile creare un file temporaneo</translation>
    </message>
    <message>
        <source>文件不存在，无法重命名</source>
        <translation>Il file non esiste e non può essere rinominato</translation>
    </message>
    <message>
        <source>重命名失败</source>
        <translation>Ridenominazione non riuscita</translation>
    </message>
    <message>
        <source>同名文件已存在</source>
        <translation>Esiste già un file con questo nome</translation>
    </message>
    <message>
        <source>确认删除</source>
        <translation>Conferma eliminazione</translation>
    </message>
    <message>
        <source>确定要删除此图像吗？</source>
        <translation>Eliminare questa immagine?</translation>
    </message>
    <message>
        <source>确定要删除选中的图像吗？</source>
        <translation>Eliminare l'immagine selezionata?</translation>
    </message>
    <message>
        <source>确定要删除选中的 %1 个图像吗？</source>
        <translation>Eliminare le %1 immagini selezionate?</translation>
    </message>
    <message>
        <source>无法打开浏览器，请手动访问帮助页面：%1</source>
        <translation>Impossibile aprire un browser. Visita tu stesso la pagina della guida: %1</translation>
    </message>
    <message>
        <source>重命名失败：文件名过长，请缩短后重试</source>
        <translation>Ridenominazione non riuscita: il nome è troppo lungo per il file system; accorcialo e riprova</translation>
    </message>
    <message>
        <source>无法使用此文件夹保存：%1</source>
        <translation>Questa cartella non può essere usata per salvare: %1</translation>
    </message>
</context>
<context>
    <name>ModuleSettings</name>
    <message>
        <source>单码扫描</source>
        <translation>Codice singolo</translation>
    </message>
    <message>
        <source>多码扫描</source>
        <translation>Codici multipli</translation>
    </message>
    <message>
        <source>网址访问</source>
        <translation>Apri indirizzo web</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (immagine)</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Testo</translation>
    </message>
    <message>
        <source>Text+JPG</source>
        <translation>Testo+JPG</translation>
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
        <translation>Numero progressivo</translation>
    </message>
    <message>
        <source>日期时间</source>
        <translation>Data e ora</translation>
    </message>
    <message>
        <source>无后缀</source>
        <translation>Nessun suffisso</translation>
    </message>
    <message>
        <source>条码内容</source>
        <translation>Contenuto del codice</translation>
    </message>
    <message>
        <source>拍照模式</source>
        <translation>Modalità di acquisizione</translation>
    </message>
    <message>
        <source>拍照间隔</source>
        <translation>Intervallo di acquisizione</translation>
    </message>
    <message>
        <source>扫码模式</source>
        <translation>Modalità di lettura</translation>
    </message>
    <message>
        <source>裁剪选择</source>
        <translation>Ritaglio</translation>
    </message>
    <message>
        <source>输出效果</source>
        <translation>Effetto di uscita</translation>
    </message>
    <message>
        <source>输出格式</source>
        <translation>Formato di uscita</translation>
    </message>
    <message>
        <source>命名方式</source>
        <translation>Denominazione</translation>
    </message>
    <message>
        <source>命名前缀</source>
        <translation>Prefisso del nome</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scansiona</translation>
    </message>
    <message>
        <source>扫描单页</source>
        <translation>Pagina singola</translation>
    </message>
    <message>
        <source>扫描多页</source>
        <translation>Più pagine</translation>
    </message>
    <message>
        <source>扫描证件</source>
        <translation>Documento d'identità</translation>
    </message>
    <message>
        <source>正反面(左右横拼)</source>
        <translation>Fronte e retro (affiancati)</translation>
    </message>
    <message>
        <source>正反面(上下竖拼)</source>
        <translation>Fronte e retro (uno sopra l'altro)</translation>
    </message>
    <message>
        <source>Text(OCR)</source>
        <translation>Testo (OCR)</translation>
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
        <translation>Modalità di scansione</translation>
    </message>
    <message>
        <source>识别语言</source>
        <translation>Lingue di riconoscimento</translation>
    </message>
    <message>
        <source>手动拍照</source>
        <translation>Manuale</translation>
    </message>
    <message>
        <source>自动拍照</source>
        <translation>Automatico</translation>
    </message>
    <message>
        <source>定时拍照</source>
        <translation>A tempo</translation>
    </message>
    <message>
        <source>不裁剪</source>
        <translation>Nessun ritaglio</translation>
    </message>
    <message>
        <source>自动裁剪</source>
        <translation>Ritaglio automatico</translation>
    </message>
    <message>
        <source>自动裁剪(多图)</source>
        <translation>Ritaglio automatico (più immagini)</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Personalizzato</translation>
    </message>
    <message>
        <source>自定义(矩形)</source>
        <translation>Personalizzato (rettangolo)</translation>
    </message>
    <message>
        <source>原图</source>
        <translation>Originale</translation>
    </message>
    <message>
        <source>灰度</source>
        <translation>Scala di grigi</translation>
    </message>
    <message>
        <source>黑白</source>
        <translation>Bianco e nero</translation>
    </message>
    <message>
        <source>黑白（保留印章）</source>
        <translation>Bianco e nero (conserva i timbri)</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Inserisci un prefisso</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Avvia</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Ferma</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Foto</translation>
    </message>
    <message>
        <source>单页</source>
        <translation>Pagina singola</translation>
    </message>
    <message>
        <source>双页左翻</source>
        <translation>Doppia pagina, da sinistra a destra</translation>
    </message>
    <message>
        <source>双页右翻</source>
        <translation>Doppia pagina, da destra a sinistra</translation>
    </message>
    <message>
        <source>双页合并</source>
        <translation>Doppia pagina unita</translation>
    </message>
    <message>
        <source>自动取主页</source>
        <translation>Automatico</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Pagina sinistra</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Pagina destra</translation>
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
        <translation>Modalità pagina</translation>
    </message>
    <message>
        <source>单页取页</source>
        <translation>Pagina da prendere</translation>
    </message>
    <message>
        <source>黑白质量</source>
        <translation>Qualità bianco e nero</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>Interrompi registrazione</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>Avvia registrazione</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>La fotocamera non è inizializzata</translation>
    </message>
    <message>
        <source>命名前缀过长：文件名将超出文件系统允许的长度</source>
        <translation>Il prefisso del nome è troppo lungo: i nomi dei file supererebbero la lunghezza consentita dal file system</translation>
    </message>
    <message>
        <source>英语</source>
        <translation>Inglese</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>Cinese semplificato</translation>
    </message>
    <message>
        <source>繁体中文</source>
        <translation>Cinese tradizionale</translation>
    </message>
    <message>
        <source>日语</source>
        <translation>Giapponese</translation>
    </message>
    <message>
        <source>韩语</source>
        <translation>Coreano</translation>
    </message>
    <message>
        <source>德语</source>
        <translation>Tedesco</translation>
    </message>
    <message>
        <source>法语</source>
        <translation>Francese</translation>
    </message>
    <message>
        <source>西班牙语</source>
        <translation>Spagnolo</translation>
    </message>
    <message>
        <source>意大利语</source>
        <translation>Italiano</translation>
    </message>
    <message>
        <source>葡萄牙语</source>
        <translation>Portoghese</translation>
    </message>
    <message>
        <source>荷兰语</source>
        <translation>Olandese</translation>
    </message>
    <message>
        <source>波兰语</source>
        <translation>Polacco</translation>
    </message>
    <message>
        <source>瑞典语</source>
        <translation>Svedese</translation>
    </message>
    <message>
        <source>捷克语</source>
        <translation>Ceco</translation>
    </message>
    <message>
        <source>罗马尼亚语</source>
        <translation>Rumeno</translation>
    </message>
    <message>
        <source>土耳其语</source>
        <translation>Turco</translation>
    </message>
    <message>
        <source>俄语</source>
        <translation>Russo</translation>
    </message>
</context>
<context>
    <name>NoticeBar</name>
    <message>
        <source>关闭</source>
        <translation>Disattivato</translation>
    </message>
</context>
<context>
    <name>OcrProgressPanel</name>
    <message>
        <source>取消</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>正在取消文字识别…</source>
        <translation>Annullamento del riconoscimento del testo…</translation>
    </message>
    <message>
        <source>正在识别文字：第 %1 页，共 %2 页</source>
        <translation>Riconoscimento del testo: pagina %1 di %2</translation>
    </message>
</context>
<context>
    <name>OutputService</name>
    <message>
        <source>此页未丢失，已保存到文件夹：%1</source>
        <translation>La pagina non è andata persa: è stata conservata nella cartella %1</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Impossibile creare la cartella: %1</translation>
    </message>
    <message>
        <source>图像为空，无法保存</source>
        <translation>L'immagine è vuota e non può essere salvata</translation>
    </message>
    <message>
        <source>保存路径为空</source>
        <translation>La cartella di salvataggio è vuota</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Salvataggio non riuscito: %1</translation>
    </message>
    <message>
        <source>没有要保存的图像</source>
        <translation>Nessuna immagine da salvare</translation>
    </message>
    <message>
        <source>没有要导出的图像</source>
        <translation>Nessuna immagine da esportare</translation>
    </message>
    <message>
        <source>无法创建 PDF: %1</source>
        <translation>Impossibile creare il PDF: %1</translation>
    </message>
    <message>
        <source>Excel 导出失败: %1</source>
        <translation>Esportazione Excel non riuscita: %1</translation>
    </message>
    <message>
        <source>请先选择 OCR 识别语言</source>
        <translation>Seleziona prima una lingua OCR</translation>
    </message>
    <message>
        <source>未识别到有效文字</source>
        <translation>Nessun testo riconosciuto</translation>
    </message>
    <message>
        <source>输出文件为空</source>
        <translation>Il file di uscita è vuoto</translation>
    </message>
    <message>
        <source>识别结果与所选 OCR 语言不一致</source>
        <translation>Il testo riconosciuto non corrisponde alla lingua OCR selezionata</translation>
    </message>
    <message>
        <source>生成的 Word/Excel 文件无效</source>
        <translation>Il file Word/Excel scritto non è valido</translation>
    </message>
    <message>
        <source>无法读取输出文件</source>
        <translation>Impossibile leggere il file di uscita</translation>
    </message>
    <message>
        <source>导出结果未通过校验</source>
        <translation>Il risultato esportato non ha superato la verifica</translation>
    </message>
    <message>
        <source>OCR 导出失败，请检查保存目录权限、磁盘空间及 OCR 是否可用</source>
        <translation>Esportazione OCR non riuscita. Controlla i permessi della cartella di salvataggio, lo spazio libero su disco e la disponibilità dell'OCR</translation>
    </message>
    <message>
        <source>OCR 失败：%1，未保存文件</source>
        <translation>OCR non riuscito: %1; nessun file salvato</translation>
    </message>
    <message>
        <source>OCR Word 失败：%1，未保存文件</source>
        <translation>OCR Word non riuscito: %1; nessun file salvato</translation>
    </message>
    <message>
        <source>文字识别已取消，未保存文件</source>
        <translation>Il riconoscimento del testo è stato annullato; nessun file salvato</translation>
    </message>
    <message>
        <source>OCR 导出失败：%1</source>
        <translation>Esportazione OCR non riuscita: %1</translation>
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
        <translation>Foto rapide con conto alla rovescia e scatto continuo</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Inserisci un prefisso</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsViewModel</name>
    <message>
        <source>选择保存路径</source>
        <translation>Scegli la cartella di salvataggio</translation>
    </message>
</context>
<context>
    <name>PhotoViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>La fotocamera non è inizializzata</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Impossibile ottenere un'immagine</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Salvataggio dell'immagine non riuscito</translation>
    </message>
    <message>
        <source>未生成有效图像</source>
        <translation>Nessuna immagine valida prodotta</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>图片区域需要位于照片内，四角不能交叉，最多 64 个区域。</source>
        <translation>Le aree immagine devono trovarsi nella foto, i loro angoli non possono incrociarsi e possono essere al massimo 64.</translation>
    </message>
</context>
<context>
    <name>RecordingService</name>
    <message>
        <source>已在录制中</source>
        <translation>Registrazione già in corso</translation>
    </message>
    <message>
        <source>无效的视频分辨率: %1x%2</source>
        <translation>Risoluzione video non valida: %1x%2</translation>
    </message>
    <message>
        <source>创建录制器失败</source>
        <translation>Creazione del registratore non riuscita</translation>
    </message>
    <message>
        <source>启动录制失败</source>
        <translation>Avvio della registrazione non riuscito</translation>
    </message>
</context>
<context>
    <name>ScanPedalInput</name>
    <message>
        <source>保存失败，请重试。</source>
        <translation>Salvataggio non riuscito, riprova.</translation>
    </message>
    <message>
        <source>请只踩踏一个按键，不要同时按其他键。</source>
        <translation>Premi un solo tasto, senza premere altri tasti contemporaneamente.</translation>
    </message>
    <message>
        <source>请前往设置→系统权限，允许脚踏板的输入监控权限后返回重试。</source>
        <translation>Vai in Impostazioni → Permessi di sistema, consenti il monitoraggio input per il pedale e riprova.</translation>
    </message>
</context>
<context>
    <name>ScanPedalSettingsPage</name>
    <message>
        <source>踩下</source>
        <translation>Premi</translation>
    </message>
    <message>
        <source>松开</source>
        <translation>Rilascia</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Conferma</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Pedale</translation>
    </message>
    <message>
        <source>绑定设备后，踩踏即可扫描。</source>
        <translation>Dopo aver associato un dispositivo, basta premere il pedale per scansionare.</translation>
    </message>
    <message>
        <source>设备绑定</source>
        <translation>Associazione dispositivo</translation>
    </message>
    <message>
        <source>启用脚踏板</source>
        <translation>Attiva il pedale</translation>
    </message>
    <message>
        <source>学习后，踩踏一次触发当前模块扫描。仅在主窗口位于前台且未处理图片时生效。</source>
        <translation>Dopo l'apprendimento, una pressione avvia la scansione nel modulo attuale. Solo quando la finestra principale è in primo piano e nessuna immagine è in elaborazione.</translation>
    </message>
    <message>
        <source>
读取输入设备需要所在用户属于 input 组（加入后需重新登录），使用普通用户权限监听，不独占设备。请只绑定专用键盘式 HID 脚踏板；程序前台时识别踏板并过滤对应按键，后台时释放监听，踏板可能像键盘一样输入按键。普通键盘不要作为脚踏板绑定。</source>
        <translation>
Per leggere i dispositivi di input l'utente deve appartenere al gruppo input (dopo l'aggiunta serve un nuovo accesso). L'ascolto avviene con i normali permessi utente e non occupa il dispositivo in esclusiva. Associa solo un pedale HID dedicato di tipo tastiera: con il programma in primo piano il pedale viene riconosciuto e il suo tasto filtrato; in background l'ascolto termina e il pedale può digitare tasti come una tastiera. Non associare una tastiera normale come pedale.</translation>
    </message>
    <message>
        <source>前往系统权限</source>
        <translation>Apri permessi di sistema</translation>
    </message>
    <message>
        <source>已绑定设备</source>
        <translation>Dispositivo associato</translation>
    </message>
    <message>
        <source>触发按键</source>
        <translation>Tasto di attivazione</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Stato</translation>
    </message>
    <message>
        <source>此平台暂不支持脚踏板绑定</source>
        <translation>L'associazione del pedale non è supportata su questa piattaforma</translation>
    </message>
    <message>
        <source>输入监听不可用，请重启程序后重试</source>
        <translation>L'ascolto dell'input non è disponibile; riavvia il programma e riprova</translation>
    </message>
    <message>
        <source>未绑定</source>
        <translation>Non associato</translation>
    </message>
    <message>
        <source>未连接，请插入设备；更换接口后可能需要重新学习</source>
        <translation>Non collegato: collega il dispositivo; dopo un cambio di porta potrebbe servire un nuovo apprendimento</translation>
    </message>
    <message>
        <source>设备身份不唯一，请重新学习</source>
        <translation>L'identità del dispositivo non è univoca; ripeti l'apprendimento</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Collegato</translation>
    </message>
    <message>
        <source>已停用</source>
        <translation>Disattivato</translation>
    </message>
    <message>
        <source>请允许输入监控，然后返回重试</source>
        <translation>Consenti il monitoraggio input, quindi riprova</translation>
    </message>
    <message>
        <source>请先松开脚踏板，再踩踏扫描</source>
        <translation>Rilascia prima il pedale, poi premilo per scansionare</translation>
    </message>
    <message>
        <source>重新学习</source>
        <translation>Ripeti apprendimento</translation>
    </message>
    <message>
        <source>开始学习</source>
        <translation>Avvia apprendimento</translation>
    </message>
    <message>
        <source>解除绑定</source>
        <translation>Rimuovi associazione</translation>
    </message>
    <message>
        <source>学习脚踏板</source>
        <translation>Apprendimento del pedale</translation>
    </message>
    <message>
        <source>请踩下并松开脚踏板一次。学习期间不会扫描。</source>
        <translation>Premi e rilascia il pedale una volta. Durante l'apprendimento non viene eseguita alcuna scansione.</translation>
    </message>
    <message>
        <source>踩下、松开、确认</source>
        <translation>Premi, rilascia, conferma</translation>
    </message>
    <message>
        <source>等待踩踏</source>
        <translation>In attesa di una pressione</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>使用此绑定</source>
        <translation>Usa questa associazione</translation>
    </message>
    <message>
        <source>已识别</source>
        <translation>Riconosciuto</translation>
    </message>
    <message>
        <source>设备：%1
按键：%2
请确认这是你的脚踏板。</source>
        <translation>Dispositivo: %1
Tasto: %2
Conferma che questo è il tuo pedale.</translation>
    </message>
    <message>
        <source>设备已断开，请重新踩踏。</source>
        <translation>Il dispositivo è stato scollegato; premi di nuovo.</translation>
    </message>
    <message>
        <source>学习超时，原绑定未更改，请重试。</source>
        <translation>Tempo di apprendimento scaduto; l'associazione non è cambiata. Riprova.</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>标准压缩</source>
        <translation>Compressione standard</translation>
    </message>
    <message>
        <source>低压缩率</source>
        <translation>Compressione bassa</translation>
    </message>
    <message>
        <source>高压缩率</source>
        <translation>Compressione alta</translation>
    </message>
    <message>
        <source>保存未经裁剪、展平的拍摄原图，便于重新调整，会占用额外磁盘空间。此设置对后续扫描生效。关闭后，成功保存结果的原图将在下次扫描或退出时清理；失败、取消或尚未完整导出时仍保留。清理后无法重新调整历史书页。</source>
        <translation>Conserva le acquisizioni originali non ritagliate e non appiattite per poterle regolare di nuovo; occupa spazio su disco aggiuntivo. Vale per le scansioni successive. Se disattivato, gli originali dei risultati salvati correttamente vengono rimossi alla scansione successiva o all'uscita; quelli non riusciti, annullati o esportati in modo incompleto vengono conservati. Gli originali rimossi non possono più essere regolati.</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Impostazioni</translation>
    </message>
    <message>
        <source>图像</source>
        <translation>Immagine</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Pedale</translation>
    </message>
    <message>
        <source>系统权限</source>
        <translation>Permessi di sistema</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Diagnostica dispositivi</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>Informazioni</translation>
    </message>
    <message>
        <source>图像压缩选项</source>
        <translation>Compressione delle immagini</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Scansione di libri</translation>
    </message>
    <message>
        <source>JPG(图像)</source>
        <translation>JPG (immagine)</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (immagine)</translation>
    </message>
    <message>
        <source>保留书扫原图</source>
        <translation>Conserva gli originali della scansione di libri</translation>
    </message>
    <message>
        <source>保留拍摄原图，便于重新处理，会占用额外磁盘空间。</source>
        <translation>Conserva le acquisizioni originali per rielaborarle; occupa spazio su disco aggiuntivo.</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Ripristina predefiniti</translation>
    </message>
</context>
<context>
    <name>SharedCameraViewModel</name>
    <message>
        <source>等待授权的设备已断开</source>
        <translation>Il dispositivo in attesa di autorizzazione è stato scollegato</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>La fotocamera è limitata dal sistema o dalla tua organizzazione</translation>
    </message>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>L'accesso alla fotocamera non è consentito. Consentilo nelle impostazioni, in "Permessi di sistema"</translation>
    </message>
    <message>
        <source>摄像头没有画面，未保存。请检查摄像头的连接，或重新插拔摄像头。</source>
        <translation>La fotocamera non mostra alcuna immagine; non è stato salvato nulla. Controllare il collegamento della fotocamera oppure scollegarla e ricollegarla.</translation>
    </message>
</context>
<context>
    <name>SharedPreviewWidget</name>
    <message>
        <source>正在处理...</source>
        <translation>Elaborazione...</translation>
    </message>
</context>
<context>
    <name>SystemPermissionPanel</name>
    <message>
        <source>摄像头</source>
        <translation>Fotocamera</translation>
    </message>
    <message>
        <source>用于实时预览、拍照和录像</source>
        <translation>Per anteprima dal vivo, foto e registrazione</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Microfono</translation>
    </message>
    <message>
        <source>仅在录制声音时使用</source>
        <translation>Usato solo per registrare l'audio</translation>
    </message>
    <message>
        <source>输入监控（脚踏板）</source>
        <translation>Monitoraggio input (pedale)</translation>
    </message>
    <message>
        <source>用于学习脚踏板和踩踏扫描。读取输入设备需要当前用户属于 input 组；加入后需重新登录。</source>
        <translation>Per l'apprendimento del pedale e la scansione con il pedale. Per leggere i dispositivi di input l'utente corrente deve appartenere al gruppo input; dopo l'aggiunta serve un nuovo accesso.</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>Richiesta di autorizzazione…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Consentito</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Non ancora richiesto</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Non consentito</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Limitato dal sistema o dall'organizzazione</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Gestito dal sistema</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Indeterminato</translation>
    </message>
    <message>
        <source>请求访问</source>
        <translation>Richiedi accesso</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Apri le impostazioni di sistema</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Impossibile eseguire l'operazione sui permessi. Riprova più tardi</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>软件更新</source>
        <translation>Aggiornamento software</translation>
    </message>
    <message>
        <source>正在检查更新...</source>
        <translation>Ricerca aggiornamenti...</translation>
    </message>
    <message>
        <source>稍后</source>
        <translation>Più tardi</translation>
    </message>
    <message>
        <source>立即更新</source>
        <translation>Aggiorna ora</translation>
    </message>
    <message>
        <source>当前版本: v%1</source>
        <translation>Versione attuale: v%1</translation>
    </message>
    <message>
        <source>取消更新</source>
        <translation>Annulla aggiornamento</translation>
    </message>
    <message>
        <source>发现新版本: v%1</source>
        <translation>Nuova versione trovata: v%1</translation>
    </message>
    <message>
        <source>可以更新到新版本</source>
        <translation>È disponibile una nuova versione</translation>
    </message>
    <message>
        <source>正在下载...</source>
        <translation>Download in corso...</translation>
    </message>
    <message>
        <source>正在下载... (%1 MB)</source>
        <translation>Download in corso... (%1 MB)</translation>
    </message>
    <message>
        <source>正在下载... %1%</source>
        <translation>Download in corso... %1%</translation>
    </message>
    <message>
        <source>更新已就绪，请重启应用</source>
        <translation>L'aggiornamento è pronto; riavvia l'applicazione</translation>
    </message>
    <message>
        <source>已取消更新</source>
        <translation>Aggiornamento annullato</translation>
    </message>
    <message>
        <source>更新中...</source>
        <translation>Aggiornamento in corso...</translation>
    </message>
    <message>
        <source>正在应用更新...</source>
        <translation>Applicazione dell'aggiornamento...</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Preparazione dell'aggiornamento...</translation>
    </message>
</context>
<context>
    <name>Varnel::UpdateService</name>
    <message>
        <source>准备更新失败</source>
        <translation>Preparazione dell'aggiornamento non riuscita</translation>
    </message>
    <message>
        <source>Failed to launch update helper with admin privileges</source>
        <translation>Impossibile avviare l'assistente di aggiornamento con i privilegi di amministratore</translation>
    </message>
</context>
<context>
    <name>WatermarkPopup</name>
    <message>
        <source>内容</source>
        <translation>Contenuto</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>Carattere</translation>
    </message>
    <message>
        <source>字号</source>
        <translation>Dimensione</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Colore</translation>
    </message>
    <message>
        <source>透明度</source>
        <translation>Opacità</translation>
    </message>
    <message>
        <source>样式</source>
        <translation>Stile</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Posizione</translation>
    </message>
    <message>
        <source>不透明</source>
        <translation>Opaco</translation>
    </message>
    <message>
        <source>半透明</source>
        <translation>Semitrasparente</translation>
    </message>
    <message>
        <source>水平显示</source>
        <translation>Orizzontale</translation>
    </message>
    <message>
        <source>垂直显示</source>
        <translation>Verticale</translation>
    </message>
    <message>
        <source>倾斜显示</source>
        <translation>Diagonale</translation>
    </message>
    <message>
        <source>内容填满整个页面</source>
        <translation>Il contenuto riempie l'intera pagina</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上左边对齐</source>
        <translation>In alto a sinistra</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上居中对齐</source>
        <translation>In alto al centro</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上右边对齐</source>
        <translation>In alto a destra</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上左边对齐</source>
        <translation>Al centro a sinistra</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上居中对齐</source>
        <translation>Al centro</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上右边对齐</source>
        <translation>Al centro a destra</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上左边对齐</source>
        <translation>In basso a sinistra</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上居中对齐</source>
        <translation>In basso al centro</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上右边对齐</source>
        <translation>In basso a destra</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Immagine</translation>
    </message>
    <message>
        <source>选择图片水印</source>
        <translation>Scegli un'immagine per la filigrana</translation>
    </message>
    <message>
        <source>无水印</source>
        <translation>Nessuna filigrana</translation>
    </message>
    <message>
        <source>添加水印</source>
        <translation>Aggiungi filigrana</translation>
    </message>
    <message>
        <source>图片文件 (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>File immagine (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
</context>
<context>
    <name>WhiteboardModule</name>
    <message>
        <source>展台</source>
        <translation>Lavagna</translation>
    </message>
    <message>
        <source>实时展示画面，支持批注和录制</source>
        <translation>Immagine dal vivo con annotazioni e registrazione</translation>
    </message>
</context>
<context>
    <name>WhiteboardViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>La fotocamera non è inizializzata</translation>
    </message>
    <message>
        <source>视图未初始化</source>
        <translation>La vista non è inizializzata</translation>
    </message>
    <message>
        <source>无法获取当前帧</source>
        <translation>Impossibile ottenere il fotogramma attuale</translation>
    </message>
    <message>
        <source>截图合成失败</source>
        <translation>Composizione dello screenshot non riuscita</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Salvataggio dell'immagine non riuscito</translation>
    </message>
</context>
<context>
    <name>WifiDeviceDialog</name>
    <message>
        <source>WiFi 设备管理</source>
        <translation>Dispositivi Wi-Fi</translation>
    </message>
    <message>
        <source>搜索设备（路由器模式）</source>
        <translation>Cerca dispositivi (modalità router)</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Cerca</translation>
    </message>
    <message>
        <source>添加选中</source>
        <translation>Aggiungi selezionati</translation>
    </message>
    <message>
        <source>手动添加</source>
        <translation>Aggiungi manualmente</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Aggiungi</translation>
    </message>
    <message>
        <source>最近使用（点击填入，右键删除）</source>
        <translation>Usati di recente (clic per compilare, clic destro per eliminare)</translation>
    </message>
    <message>
        <source>STA 配置</source>
        <translation>Impostazioni STA</translation>
    </message>
    <message>
        <source>显示密码</source>
        <translation>Mostra password</translation>
    </message>
    <message>
        <source>可选，留空自动</source>
        <translation>Facoltativo; vuoto per automatico</translation>
    </message>
    <message>
        <source>密码:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>静态IP:</source>
        <translation>IP statico:</translation>
    </message>
    <message>
        <source>启用 STA</source>
        <translation>Attiva STA</translation>
    </message>
    <message>
        <source>将设备连接至上方路由器 WiFi（STA 模式）</source>
        <translation>Collega il dispositivo al Wi-Fi del router indicato sopra (modalità STA)</translation>
    </message>
    <message>
        <source>恢复 AP 模式</source>
        <translation>Ripristina modalità AP</translation>
    </message>
    <message>
        <source>清除设备 STA 配置，恢复设备热点（AP）模式</source>
        <translation>Cancella le impostazioni STA del dispositivo e ripristina la sua modalità hotspot (AP)</translation>
    </message>
    <message>
        <source>历史配置（点击填入，右键移除记录）</source>
        <translation>Impostazioni precedenti (clic per compilare, clic destro per rimuovere la voce)</translation>
    </message>
    <message>
        <source>隐藏密码</source>
        <translation>Nascondi password</translation>
    </message>
    <message>
        <source>静态IP: %1</source>
        <translation>IP statico: %1</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Elimina</translation>
    </message>
    <message>
        <source>移除记录</source>
        <translation>Rimuovi voce</translation>
    </message>
    <message>
        <source>正在搜索局域网设备</source>
        <translation>Ricerca di dispositivi nella rete locale</translation>
    </message>
    <message>
        <source>未找到设备，请确认WIFI设备已启动或连接路由器并重试</source>
        <translation>Nessun dispositivo trovato. Verifica che il dispositivo Wi-Fi sia acceso o collegato al router e riprova</translation>
    </message>
</context>
<context>
    <name>OcrWorker</name>
    <message>
        <source>没有可识别的图像</source>
        <translation>Nessuna immagine da riconoscere</translation>
    </message>
    <message>
        <source>文字识别不可用</source>
        <translation>Il riconoscimento del testo non è disponibile</translation>
    </message>
    <message>
        <source>所选识别语言未安装</source>
        <translation>La lingua di riconoscimento selezionata non è installata</translation>
    </message>
    <message>
        <source>文字识别失败</source>
        <translation>Riconoscimento del testo non riuscito</translation>
    </message>
    <message>
        <source>图像太小，未识别到文字</source>
        <translation>L'immagine è troppo piccola; nessun testo riconosciuto</translation>
    </message>
    <message>
        <source>未识别到文字</source>
        <translation>Nessun testo riconosciuto</translation>
    </message>
    <message>
        <source>无法写入识别结果文件，请检查保存目录权限和磁盘空间</source>
        <translation>Impossibile scrivere il testo riconosciuto; controlla i permessi della cartella di salvataggio e lo spazio libero</translation>
    </message>
</context>
<context>
    <name>WholeFile</name>
    <message>
        <source>保存文件夹不可写入</source>
        <translation>Impossibile scrivere nella cartella di salvataggio</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>Il nome del file è troppo lungo</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>Il disco è pieno</translation>
    </message>
    <message>
        <source>保存文件夹不存在</source>
        <translation>La cartella di salvataggio non esiste</translation>
    </message>
    <message>
        <source>目标不是普通文件</source>
        <translation>La destinazione non è un file normale</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
</TS>
