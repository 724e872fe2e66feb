<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="zh_CN">
<context>
    <name>AppMessageBox</name>
    <message>
        <source>取消</source>
        <translation>Annuler</translation>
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
        <translation>Autorisation de la caméra</translation>
    </message>
    <message>
        <source>摄像头权限未允许，是否打开系统设置？</source>
        <translation>L'accès à la caméra n'est pas autorisé. Ouvrir les réglages du système ?</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>La caméra est restreinte par le système ou votre organisation</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>L'opération d'autorisation n'a pas pu être effectuée. Veuillez réessayer plus tard</translation>
    </message>
</context>
<context>
    <name>BarcodeModule</name>
    <message>
        <source>条码</source>
        <translation>Code-barres</translation>
    </message>
    <message>
        <source>条码扫描，支持单码/多码识别、多种输出格式</source>
        <translation>Lecture de codes-barres : un ou plusieurs codes, plusieurs formats de sortie</translation>
    </message>
</context>
<context>
    <name>BarcodeSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Saisir un préfixe</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Numériser</translation>
    </message>
</context>
<context>
    <name>BarcodeViewModel</name>
    <message>
        <source>条码识别功能不可用</source>
        <translation>La reconnaissance des codes-barres n'est pas disponible</translation>
    </message>
    <message>
        <source>无法获取摄像头画面</source>
        <translation>Impossible d'obtenir l'image de la caméra</translation>
    </message>
    <message>
        <source>未识别到条码</source>
        <translation>Aucun code-barres reconnu</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Échec de l'enregistrement : %1</translation>
    </message>
    <message>
        <source>未识别到条码或网址</source>
        <translation>Aucun code-barres ni adresse web reconnu</translation>
    </message>
    <message>
        <source>已识别：%1</source>
        <translation>Lu : %1</translation>
    </message>
</context>
<context>
    <name>BookGeometryDialog</name>
    <message>
        <source>边界由用户确认，请核对页边和正文是否完整。</source>
        <translation>Les bords ont été confirmés par vous ; vérifiez que les bords de page et le texte sont complets.</translation>
    </message>
    <message>
        <source>书脊应在左右页之间连续延伸，不能折返或交叉。</source>
        <translation>Le dos doit s'étendre sans interruption entre les pages gauche et droite, sans revenir en arrière ni se croiser.</translation>
    </message>
    <message>
        <source>请将书脊控制点放在照片内。</source>
        <translation>Placez les points de contrôle du dos dans la photo.</translation>
    </message>
    <message>
        <source>曲线越出照片或发生交叉，请调整页边弧线和书脊。</source>
        <translation>Une courbe sort de la photo ou en croise une autre ; ajustez les courbes des bords et le dos.</translation>
    </message>
    <message>
        <source>四角需要位于照片内，不能交叉或重叠。</source>
        <translation>Les quatre coins doivent se trouver dans la photo et ne doivent ni se croiser ni se chevaucher.</translation>
    </message>
    <message>
        <source>物理页边无效或不连续，请调整四角、弧线和书脊。</source>
        <translation>Les bords de page sont invalides ou interrompus ; ajustez les coins, les courbes et le dos.</translation>
    </message>
    <message>
        <source>书页范围调整</source>
        <translation>Ajuster l'étendue de la page</translation>
    </message>
    <message>
        <source>拖动圆点调整四角和书脊，拖动方点调整页边，双击方点拉直该边。滚轮缩放，中键或空格加拖动平移；Ctrl+Z 撤销，Ctrl+Y 重做，Ctrl+0 适合窗口，Ctrl+R 重置范围。</source>
        <translation>Faites glisser les points ronds pour ajuster les coins et le dos, les points carrés pour ajuster les bords ; un double-clic sur un point carré redresse son bord. La molette zoome, le bouton du milieu ou Espace plus glisser déplace ; Ctrl+Z annuler, Ctrl+Y rétablir, Ctrl+0 ajuster à la fenêtre, Ctrl+R réinitialiser l'étendue.</translation>
    </message>
    <message>
        <source>自动检测未通过，当前为手动参考框，请对齐实际纸张边缘。</source>
        <translation>La détection automatique a échoué ; ceci est un cadre de référence manuel. Alignez-le sur les vrais bords du papier.</translation>
    </message>
    <message>
        <source>部分书页在照片外，只能确认当前可见范围。</source>
        <translation>Une partie de la page est hors de la photo ; seule l'étendue visible peut être confirmée.</translation>
    </message>
    <message>
        <source>书页边界</source>
        <translation>Bords de page</translation>
    </message>
    <message>
        <source>图片区域</source>
        <translation>Zones d'image</translation>
    </message>
    <message>
        <source>删除所选图片区域</source>
        <translation>Supprimer la zone d'image sélectionnée</translation>
    </message>
    <message>
        <source>恢复自动识别</source>
        <translation>Rétablir la détection automatique</translation>
    </message>
    <message>
        <source>拖动方点调整页边，双击方点拉直该边</source>
        <translation>Faites glisser les points carrés pour ajuster les bords ; un double-clic redresse le bord</translation>
    </message>
    <message>
        <source>图片区域：在空白位置拖动新增框，拖动框内移动、四角缩放，Delete 删除；Ctrl+Z 撤销，Ctrl+Y 重做。</source>
        <translation>Zones d'image : glissez sur un espace vide pour ajouter un cadre, glissez dans un cadre pour le déplacer, par ses coins pour le redimensionner, Suppr le supprime ; Ctrl+Z annuler, Ctrl+Y rétablir.</translation>
    </message>
    <message>
        <source>取消，保留原图</source>
        <translation>Annuler, garder l'original</translation>
    </message>
    <message>
        <source>使用这些边界</source>
        <translation>Utiliser ces bords</translation>
    </message>
    <message>
        <source>确认当前书页边界并处理</source>
        <translation>Confirmer les bords de page actuels et traiter</translation>
    </message>
</context>
<context>
    <name>BookModule</name>
    <message>
        <source>书籍</source>
        <translation>Livre</translation>
    </message>
    <message>
        <source>书籍扫描，支持分页模式</source>
        <translation>Numérisation de livres avec modes de page</translation>
    </message>
</context>
<context>
    <name>BookScanService</name>
    <message>
        <source>正在精修文字行，请稍候…</source>
        <translation>Affinage des lignes de texte, veuillez patienter…</translation>
    </message>
    <message>
        <source>正在校正书脊与页边…</source>
        <translation>Correction du dos et des bords de page…</translation>
    </message>
    <message>
        <source>正在生成展平图片…</source>
        <translation>Création de l'image aplanie…</translation>
    </message>
    <message>
        <source>正在生成黑白二值化图片…</source>
        <translation>Création de l'image en noir et blanc…</translation>
    </message>
    <message>
        <source>正在进行书页曲面展平…</source>
        <translation>Aplanissement de la surface de la page…</translation>
    </message>
    <message>
        <source>正在校正文字行…</source>
        <translation>Redressement des lignes de texte…</translation>
    </message>
    <message>
        <source>正在检查并修复压页手指…</source>
        <translation>Recherche et suppression des doigts sur la page…</translation>
    </message>
    <message>
        <source>正在分析书页范围…</source>
        <translation>Analyse de l'étendue de la page…</translation>
    </message>
    <message>
        <source>已完成几何校正，曲面展平未完成，请检查结果。</source>
        <translation>Géométrie corrigée, mais l'aplanissement n'a pas abouti ; veuillez vérifier le résultat.</translation>
    </message>
    <message>
        <source>已展平照片内可见书页。部分纸张超出画面，请检查页边及内容是否完整。</source>
        <translation>Les pages visibles ont été aplanies. Une partie du papier est hors de l'image ; vérifiez que les bords et le contenu sont complets.</translation>
    </message>
    <message>
        <source>展平完成，请检查页边与书脊附近的内容。</source>
        <translation>Aplanissement terminé ; vérifiez le contenu près des bords de page et du dos.</translation>
    </message>
    <message>
        <source>书页展平完成</source>
        <translation>Aplanissement de la page terminé</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Traitement de la page annulé ; l'original a été conservé.</translation>
    </message>
    <message>
        <source>书页处理超过时限，已停止任务并保留原图。可调整书页范围后重试。</source>
        <translation>Le traitement de la page a pris trop de temps et a été arrêté ; l'original a été conservé. Ajustez l'étendue de la page et réessayez.</translation>
    </message>
    <message>
        <source>当前页边可能裁到文字，已保留原图。请向外调整页边后重试。</source>
        <translation>Les bords de page actuels risquent de couper du texte ; l'original a été conservé. Déplacez les bords vers l'extérieur et réessayez.</translation>
    </message>
    <message>
        <source>书页靠近照片边缘，无法确认正文是否被截断，已保留原图。请将整本书移入画面，或调整当前书页范围后重试。</source>
        <translation>La page est proche du bord de la photo : du texte coupé ne peut pas être exclu ; l'original a été conservé. Placez tout le livre dans l'image ou ajustez l'étendue de la page et réessayez.</translation>
    </message>
    <message>
        <source>书页处理未完成，已保留原图。可检查并手动调整范围后重试。</source>
        <translation>Le traitement de la page n'a pas abouti ; l'original a été conservé. Vérifiez l'étendue, ajustez-la à la main et réessayez.</translation>
    </message>
    <message>
        <source>图文页面请使用双页范围调整，原图已保留。</source>
        <translation>Pour les pages avec images, ajustez l'étendue de la double page ; l'original a été conservé.</translation>
    </message>
    <message>
        <source>图像为空</source>
        <translation>L'image est vide</translation>
    </message>
    <message>
        <source>书扫模型不可用，原图已保留。</source>
        <translation>Les modèles de numérisation de livres ne sont pas disponibles ; l'original a été conservé.</translation>
    </message>
    <message>
        <source>无法读取书页图像，原图已保留。</source>
        <translation>L'image de la page ne peut pas être lue ; l'original a été conservé.</translation>
    </message>
    <message>
        <source>书页处理未通过，原图已保留。请检查书页范围或版式。</source>
        <translation>Le traitement de la page n'a pas passé la vérification ; l'original a été conservé. Vérifiez l'étendue de la page ou la mise en page.</translation>
    </message>
    <message>
        <source>正在检测并展平书页…</source>
        <translation>Détection et aplanissement des pages…</translation>
    </message>
    <message>
        <source>书页处理超时，原图已保留。</source>
        <translation>Délai de traitement de la page dépassé ; l'original a été conservé.</translation>
    </message>
    <message>
        <source>书页展平完成，请检查图片区域与周围文字。</source>
        <translation>Aplanissement de la page terminé ; vérifiez les zones d'image et le texte qui les entoure.</translation>
    </message>
    <message>
        <source>书页处理失败，已保留原图。</source>
        <translation>Le traitement de la page a échoué ; l'original a été conservé.</translation>
    </message>
</context>
<context>
    <name>BookSettingsPanel</name>
    <message>
        <source>单页只输出所选一侧书页；双页左翻按左页、右页输出；双页右翻按右页、左页输出；双页合并输出一张横向拼图。</source>
        <translation>Page unique n'enregistre que le côté choisi ; double page de gauche à droite enregistre la page gauche puis la droite ; double page de droite à gauche la droite puis la gauche ; double page fusionnée enregistre une seule image en paysage.</translation>
    </message>
    <message>
        <source>自动优先取完整、占主要画面的书页；两页接近时首次取左页，扫描后保持所选侧。重新选择自动可重新判断。</source>
        <translation>Automatique prend la page complète qui occupe l'essentiel de l'image ; si les deux se valent, la gauche d'abord, et le côté choisi est gardé après la numérisation. Choisissez de nouveau Automatique pour redécider.</translation>
    </message>
    <message>
        <source>正文和背景按黑白处理，检测到的红色、蓝色印章保留原色。</source>
        <translation>Le texte et le fond passent en noir et blanc ; les tampons rouges et bleus détectés gardent leur couleur.</translation>
    </message>
    <message>
        <source>保留更细腻的笔画边缘，图片尺寸较大。</source>
        <translation>Garde des bords de trait plus fins ; fichiers plus grands.</translation>
    </message>
    <message>
        <source>图片尺寸较小，便于查看和分享。</source>
        <translation>Fichiers plus petits, faciles à consulter et à partager.</translation>
    </message>
    <message>
        <source>勾选后，文字为黑白，照片和插图保留明暗细节。取消勾选后，照片和插图也转成纯黑白。</source>
        <translation>Coché : le texte est en noir et blanc, les photos et illustrations gardent leurs nuances. Décoché : les photos et illustrations passent aussi en noir et blanc pur.</translation>
    </message>
    <message>
        <source>仅修复书页空白边缘的压页手指；遮住正文、图片或印章时保留原样。</source>
        <translation>Ne supprime que les doigts sur les marges vides ; les doigts qui couvrent du texte, des images ou des tampons restent tels quels.</translation>
    </message>
    <message>
        <source>切换左/右页</source>
        <translation>Changer de page gauche/droite</translation>
    </message>
    <message>
        <source>插图保留灰阶</source>
        <translation>Garder les nuances des illustrations</translation>
    </message>
    <message>
        <source>去除压页手指</source>
        <translation>Supprimer les doigts</translation>
    </message>
    <message>
        <source>黑白细字建议选择 PNG 或 PDF，可无损保存。JPG 会压缩文字边缘。</source>
        <translation>Pour un texte fin en noir et blanc, choisissez PNG ou PDF, sans perte. Le JPG compresse les bords du texte.</translation>
    </message>
    <message>
        <source>调整当前书页范围</source>
        <translation>Ajuster l'étendue de la page actuelle</translation>
    </message>
    <message>
        <source>拍下当前画面，拖动页边和书脊后处理</source>
        <translation>Prend l'image actuelle ; faites glisser les bords de page et le dos, puis traitez</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Exporter</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Démarrer</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Numériser</translation>
    </message>
    <message>
        <source>处理中…</source>
        <translation>Traitement…</translation>
    </message>
</context>
<context>
    <name>BookViewModel</name>
    <message>
        <source>当前取页：未检测到所选书页</source>
        <translation>Page actuelle : la page choisie est introuvable</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Page droite</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Page gauche</translation>
    </message>
    <message>
        <source>（手动）</source>
        <translation> (manuel)</translation>
    </message>
    <message>
        <source>（已保持）</source>
        <translation> (conservé)</translation>
    </message>
    <message>
        <source>（自动）</source>
        <translation> (automatique)</translation>
    </message>
    <message>
        <source>当前取页：%1%2</source>
        <translation>Page actuelle : %1%2</translation>
    </message>
    <message>
        <source>当前取页：唯一书页</source>
        <translation>Page actuelle : la seule page</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>La caméra n'est pas initialisée</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Impossible d'obtenir une image</translation>
    </message>
    <message>
        <source>书页处理已停止：%1</source>
        <translation>Traitement de la page arrêté : %1</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Traitement de la page annulé ; l'original a été conservé.</translation>
    </message>
    <message>
        <source>处理或保存图片时发生异常。</source>
        <translation>Une erreur s'est produite lors du traitement ou de l'enregistrement de l'image.</translation>
    </message>
    <message>
        <source>无法保存原图，请检查保存目录或磁盘空间。</source>
        <translation>L'original ne peut pas être enregistré ; vérifiez le dossier d'enregistrement ou l'espace disque libre.</translation>
    </message>
    <message>
        <source>书页处理失败，未生成扫描结果。%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Le traitement de la page a échoué ; aucune numérisation n'a été produite. %1
L'original est enregistré sous : %2 ; cliquez sur « Ajuster l'étendue de la page actuelle » pour le traiter à la main.</translation>
    </message>
    <message>
        <source>检测到空白页，已跳过</source>
        <translation>Page blanche détectée et ignorée</translation>
    </message>
    <message>
        <source>书页处理未完成：%1
原图路径：%2</source>
        <translation>Traitement de la page inachevé : %1
Original : %2</translation>
    </message>
    <message>
        <source>未检测到所选书页，已保留原图。请将所选侧书页移入画面，或重新选择自动取主页。</source>
        <translation>La page choisie est introuvable ; l'original a été conservé. Placez cette page dans l'image ou choisissez de nouveau Automatique.</translation>
    </message>
    <message>
        <source>双页合并所需内存不足，已保留原图。请关闭其他程序后重试。</source>
        <translation>Mémoire insuffisante pour fusionner la double page ; l'original a été conservé. Fermez d'autres programmes et réessayez.</translation>
    </message>
    <message>
        <source>当前版本未启用书页范围修正功能</source>
        <translation>La correction de l'étendue de page n'est pas disponible dans cette version</translation>
    </message>
    <message>
        <source>正在识别书页范围…</source>
        <translation>Détection de l'étendue de la page…</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Échec de l'enregistrement : %1</translation>
    </message>
    <message>
        <source>未检测到所选书页，请调整位置或重新选择自动取主页。</source>
        <translation>La page choisie est introuvable ; ajustez la position ou choisissez de nouveau Automatique.</translation>
    </message>
    <message>
        <source>无法打开书籍照片：%1</source>
        <translation>Impossible d'ouvrir la photo du livre : %1</translation>
    </message>
    <message>
        <source>已载入保存的页边和处理参数，可调整后重新生成。</source>
        <translation>Les bords de page et les réglages enregistrés ont été chargés ; ajustez-les et traitez de nouveau.</translation>
    </message>
    <message>
        <source>已取消，原图未修改</source>
        <translation>Annulé ; l'original n'a pas été modifié</translation>
    </message>
    <message>
        <source>请检查页边与书脊附近的内容。</source>
        <translation>Vérifiez les marges de la page et le contenu près du dos.</translation>
    </message>
    <message>
        <source>本页需要复核：%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Cette page est à vérifier : %1
L'original est enregistré dans : %2 ; cliquez sur « Ajuster la zone de la page actuelle » pour la corriger à la main.</translation>
    </message>
</context>
<context>
    <name>CacheItemWidget</name>
    <message>
        <source>左旋</source>
        <translation>Rotation à gauche</translation>
    </message>
    <message>
        <source>右旋</source>
        <translation>Rotation à droite</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Monter</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Descendre</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Supprimer</translation>
    </message>
</context>
<context>
    <name>CacheListWidget</name>
    <message>
        <source>删除</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>确定删除此缓存图片？</source>
        <translation>Supprimer cette image en cache ?</translation>
    </message>
</context>
<context>
    <name>CameraPropertiesDialog</name>
    <message>
        <source>亮度</source>
        <translation>Luminosité</translation>
    </message>
    <message>
        <source>对比度</source>
        <translation>Contraste</translation>
    </message>
    <message>
        <source>饱和度</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>锐度</source>
        <translation>Netteté</translation>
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
        <translation>Teinte</translation>
    </message>
    <message>
        <source>白平衡模式</source>
        <translation>Mode de balance des blancs</translation>
    </message>
    <message>
        <source>自动白平衡</source>
        <translation>Balance des blancs automatique</translation>
    </message>
    <message>
        <source>手动白平衡</source>
        <translation>Balance des blancs manuelle</translation>
    </message>
    <message>
        <source>色温</source>
        <translation>Température de couleur</translation>
    </message>
    <message>
        <source>LED 亮度</source>
        <translation>Luminosité des LED</translation>
    </message>
    <message>
        <source>曝光模式</source>
        <translation>Mode d'exposition</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automatique</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manuel</translation>
    </message>
    <message>
        <source>曝光时间</source>
        <translation>Temps d'exposition</translation>
    </message>
    <message>
        <source>对焦模式</source>
        <translation>Mode de mise au point</translation>
    </message>
    <message>
        <source>自动对焦 (AF)</source>
        <translation>Mise au point automatique (AF)</translation>
    </message>
    <message>
        <source>手动对焦 (MF)</source>
        <translation>Mise au point manuelle (MF)</translation>
    </message>
    <message>
        <source>对焦距离</source>
        <translation>Distance de mise au point</translation>
    </message>
    <message>
        <source>背光补偿</source>
        <translation>Compensation du contre-jour</translation>
    </message>
    <message>
        <source>电源频率</source>
        <translation>Fréquence du secteur</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Désactivé</translation>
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
        <translation>Diaphragme</translation>
    </message>
    <message>
        <source>水平转动</source>
        <translation>Panoramique</translation>
    </message>
    <message>
        <source>俯仰</source>
        <translation>Inclinaison</translation>
    </message>
    <message>
        <source>翻滚</source>
        <translation>Roulis</translation>
    </message>
    <message>
        <source>色彩</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>高级</source>
        <translation>Avancé</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Appareil</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Propriétés</translation>
    </message>
    <message>
        <source>相机属性</source>
        <translation>Propriétés de la caméra</translation>
    </message>
    <message>
        <source>设备已断开，无法继续调节属性</source>
        <translation>L'appareil a été déconnecté ; ses propriétés ne peuvent plus être réglées</translation>
    </message>
    <message>
        <source>此设备不支持对焦距离调节</source>
        <translation>Cet appareil ne permet pas de régler la distance de mise au point</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Rétablir les valeurs par défaut</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>开</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>电量</source>
        <translation>Batterie</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>Compris</translation>
    </message>
    <message>
        <source>恢复默认失败，请重试</source>
        <translation>Le rétablissement des valeurs par défaut a échoué, veuillez réessayer</translation>
    </message>
    <message>
        <source>部分设备属性读取失败</source>
        <translation>Certaines propriétés de l'appareil n'ont pas pu être lues</translation>
    </message>
    <message>
        <source>无法读取设备属性</source>
        <translation>Impossible de lire les propriétés de l'appareil</translation>
    </message>
</context>
<context>
    <name>CameraService</name>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>L'accès à la caméra n'est pas autorisé. Autorisez-le dans les réglages, sous « Autorisations système »</translation>
    </message>
</context>
<context>
    <name>CaptureProcessor</name>
    <message>
        <source>输入图像为空</source>
        <translation>L'image d'entrée est vide</translation>
    </message>
    <message>
        <source>开始处理...</source>
        <translation>Début du traitement...</translation>
    </message>
    <message>
        <source>裁剪处理...</source>
        <translation>Recadrage...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>Les bords du recadrage ne peuvent pas être corrigés sans risque. Ajustez la zone de recadrage et réessayez.</translation>
    </message>
    <message>
        <source>应用效果...</source>
        <translation>Application de l'effet...</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>L'effet d'image a échoué. Vérifiez les fichiers de modèle et réessayez.</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>文字太淡，无法清晰转为黑白，本页已改为灰度。</source>
        <translation>Le texte est trop pâle pour le noir et blanc ; cette page a été conservée en niveaux de gris.</translation>
    </message>
    <message>
        <source>未找到页面边缘，已保存整个画面。</source>
        <translation>Aucun bord de page trouvé ; l'image entière a été enregistrée.</translation>
    </message>
    <message>
        <source>找到的轮廓不像一页纸，已保存整个画面。</source>
        <translation>Le contour trouvé ne ressemble pas à une page ; l'image entière a été enregistrée.</translation>
    </message>
</context>
<context>
    <name>CheckableComboBox</name>
    <message>
        <source>搜索...</source>
        <translation>Rechercher...</translation>
    </message>
    <message>
        <source>请选择语言</source>
        <translation>Choisir les langues</translation>
    </message>
    <message>
        <source>已选 %1 种语言</source>
        <translation>%1 langues choisies</translation>
    </message>
</context>
<context>
    <name>DiagnosticsPanel</name>
    <message>
        <source>摄像头</source>
        <translation>Caméra</translation>
    </message>
    <message>
        <source>输入监控</source>
        <translation>Surveillance des entrées</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>Demande d'autorisation…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Autorisé</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Pas encore demandé</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Non autorisé</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Restreint par le système ou l'organisation</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Géré par le système</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Indéterminé</translation>
    </message>
    <message>
        <source>受支持</source>
        <translation>Pris en charge</translation>
    </message>
    <message>
        <source>已检测，无法读取 VID/PID</source>
        <translation>Détecté, VID/PID illisible</translation>
    </message>
    <message>
        <source>其他视频设备</source>
        <translation>Autre périphérique vidéo</translation>
    </message>
    <message>
        <source>USB（已确认）</source>
        <translation>USB (confirmé)</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Autre</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>应用：%1</source>
        <translation>Application : %1</translation>
    </message>
    <message>
        <source>操作系统：%1</source>
        <translation>Système d'exploitation : %1</translation>
    </message>
    <message>
        <source>内核：%1</source>
        <translation>Noyau : %1</translation>
    </message>
    <message>
        <source>架构：%1</source>
        <translation>Architecture : %1</translation>
    </message>
    <message>
        <source>FOLICA：%1</source>
        <translation>FOLICA : %1</translation>
    </message>
    <message>
        <source>%1权限：%2</source>
        <translation>Autorisation %1 : %2</translation>
    </message>
    <message>
        <source>未检测到连接设备</source>
        <translation>Aucun appareil connecté détecté</translation>
    </message>
    <message>
        <source>显示 %1 个，共 %2 个</source>
        <translation>%1 affichés sur %2</translation>
    </message>
    <message>
        <source>共 %1 个</source>
        <translation>%1 au total</translation>
    </message>
    <message>
        <source>设备枚举尚未完成</source>
        <translation>L'énumération des appareils n'est pas terminée</translation>
    </message>
    <message>
        <source>诊断接口不可用</source>
        <translation>L'interface de diagnostic n'est pas disponible</translation>
    </message>
    <message>
        <source>设备诊断不可用，错误码：%1</source>
        <translation>Diagnostic des appareils indisponible, code d'erreur : %1</translation>
    </message>
    <message>
        <source>未命名设备</source>
        <translation>Appareil sans nom</translation>
    </message>
    <message>
        <source>不可用</source>
        <translation>Indisponible</translation>
    </message>
    <message>
        <source>设备 ID 已截断</source>
        <translation>Identifiant d'appareil tronqué</translation>
    </message>
    <message>
        <source>SDK 支持（不代表一定可打开）</source>
        <translation>Pris en charge par le SDK (ouverture non garantie)</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Diagnostic des appareils</translation>
    </message>
    <message>
        <source>用于检查当前系统环境和已连接的视频设备。设备接入或移除后会自动更新。</source>
        <translation>Vérifie l'environnement du système et les périphériques vidéo connectés. Se met à jour quand un appareil est branché ou retiré.</translation>
    </message>
    <message>
        <source>系统摘要</source>
        <translation>Résumé du système</translation>
    </message>
    <message>
        <source>本机连接设备</source>
        <translation>Appareils connectés à cet ordinateur</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Appareil</translation>
    </message>
    <message>
        <source>识别结果</source>
        <translation>Résultat</translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>复制设备信息</source>
        <translation>Copier les informations de l'appareil</translation>
    </message>
    <message>
        <source>导出诊断包</source>
        <translation>Exporter le paquet de diagnostic</translation>
    </message>
    <message>
        <source>设备信息已复制</source>
        <translation>Informations de l'appareil copiées</translation>
    </message>
    <message>
        <source>ZIP 文件 (*.zip)</source>
        <translation>Fichiers ZIP (*.zip)</translation>
    </message>
    <message>
        <source>正在导出诊断包…</source>
        <translation>Exportation du paquet de diagnostic…</translation>
    </message>
    <message>
        <source>已导出至：
%1</source>
        <translation>Exporté vers :
%1</translation>
    </message>
</context>
<context>
    <name>DiagnosticsService</name>
    <message>
        <source>无法创建诊断临时目录</source>
        <translation>Impossible de créer le dossier temporaire de diagnostic</translation>
    </message>
    <message>
        <source>无法写入诊断摘要</source>
        <translation>Impossible d'écrire le résumé de diagnostic</translation>
    </message>
    <message>
        <source>无法复制诊断日志</source>
        <translation>Impossible de copier les journaux de diagnostic</translation>
    </message>
    <message>
        <source>无法复制崩溃文件</source>
        <translation>Impossible de copier les fichiers de plantage</translation>
    </message>
    <message>
        <source>无法生成诊断压缩包</source>
        <translation>Impossible de créer l'archive de diagnostic</translation>
    </message>
    <message>
        <source>无法写入目标文件</source>
        <translation>Impossible d'écrire le fichier cible</translation>
    </message>
    <message>
        <source>无法保存诊断压缩包</source>
        <translation>Impossible d'enregistrer l'archive de diagnostic</translation>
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
        <translation>Numérisation de documents : recadrage automatique, plusieurs pages, pièces d'identité</translation>
    </message>
</context>
<context>
    <name>DocumentSettingsPanel</name>
    <message>
        <source>导出</source>
        <translation>Exporter</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Saisir un préfixe</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Numériser</translation>
    </message>
</context>
<context>
    <name>FocusPopup</name>
    <message>
        <source>自动对焦</source>
        <translation>Mise au point automatique</translation>
    </message>
    <message>
        <source>手动对焦</source>
        <translation>Mise au point manuelle</translation>
    </message>
    <message>
        <source>近</source>
        <translation>Près</translation>
    </message>
    <message>
        <source>远</source>
        <translation>Loin</translation>
    </message>
</context>
<context>
    <name>GuideDialog</name>
    <message>
        <source>下一个</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Passer</translation>
    </message>
</context>
<context>
    <name>ImageProcessingService</name>
    <message>
        <source>正在旋转图像...</source>
        <translation>Rotation de l'image...</translation>
    </message>
    <message>
        <source>图像转换失败</source>
        <translation>La conversion de l'image a échoué</translation>
    </message>
    <message>
        <source>旋转完成</source>
        <translation>Rotation terminée</translation>
    </message>
    <message>
        <source>正在缩放图像...</source>
        <translation>Mise à l'échelle de l'image...</translation>
    </message>
    <message>
        <source>缩放完成</source>
        <translation>Mise à l'échelle terminée</translation>
    </message>
    <message>
        <source>检测完成</source>
        <translation>Détection terminée</translation>
    </message>
    <message>
        <source>正在检测文档边缘...</source>
        <translation>Détection des bords du document...</translation>
    </message>
    <message>
        <source>正在检测多个区域...</source>
        <translation>Détection de plusieurs zones...</translation>
    </message>
    <message>
        <source>正在裁剪图像...</source>
        <translation>Recadrage de l'image...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>Les bords du recadrage ne peuvent pas être corrigés sans risque. Ajustez la zone de recadrage et réessayez.</translation>
    </message>
    <message>
        <source>裁剪完成</source>
        <translation>Recadrage terminé</translation>
    </message>
    <message>
        <source>正在转换灰度...</source>
        <translation>Conversion en niveaux de gris...</translation>
    </message>
    <message>
        <source>灰度转换完成</source>
        <translation>Conversion en niveaux de gris terminée</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>L'effet d'image a échoué. Vérifiez les fichiers de modèle et réessayez.</translation>
    </message>
    <message>
        <source>正在添加水印...</source>
        <translation>Ajout du filigrane...</translation>
    </message>
    <message>
        <source>水印添加完成</source>
        <translation>Filigrane ajouté</translation>
    </message>
    <message>
        <source>输入图像为空</source>
        <translation>L'image d'entrée est vide</translation>
    </message>
    <message>
        <source>正在旋转...</source>
        <translation>Rotation...</translation>
    </message>
    <message>
        <source>正在裁剪...</source>
        <translation>Recadrage...</translation>
    </message>
    <message>
        <source>正在自动裁剪...</source>
        <translation>Recadrage automatique...</translation>
    </message>
    <message>
        <source>正在应用效果...</source>
        <translation>Application de l'effet...</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>无效的图像或路径</source>
        <translation>Image ou chemin non valide</translation>
    </message>
    <message>
        <source>正在保存图像...</source>
        <translation>Enregistrement de l'image...</translation>
    </message>
    <message>
        <source>保存失败，错误码: %1</source>
        <translation>Échec de l'enregistrement, code d'erreur : %1</translation>
    </message>
    <message>
        <source>保存完成</source>
        <translation>Enregistré</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择保存路径</source>
        <translation>Choisir le dossier d'enregistrement</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Impossible de créer le dossier : %1</translation>
    </message>
    <message>
        <source>没有可以打开此文件的程序：%1</source>
        <translation>Aucun programme ne peut ouvrir ce fichier : %1</translation>
    </message>
    <message>
        <source>没有可以打开文件夹的程序：%1</source>
        <translation>Aucun programme ne peut ouvrir le dossier : %1</translation>
    </message>
    <message>
        <source>正在导出：等待导出完成，还是取消导出并退出？</source>
        <translation>Une exportation est en cours : attendre qu'elle se termine, ou l'annuler et quitter ?</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>Attendre</translation>
    </message>
    <message>
        <source>取消并退出</source>
        <translation>Annuler et quitter</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Rechercher des mises à jour</translation>
    </message>
    <message>
        <source>偏好设置</source>
        <translation>Préférences</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>Thème</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Clair</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>Sombre</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Exporter</translation>
    </message>
    <message>
        <source>日志与诊断</source>
        <translation>Journaux et diagnostic</translation>
    </message>
    <message>
        <source>在线帮助</source>
        <translation>Aide en ligne</translation>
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
        <translation>Code-barres</translation>
    </message>
    <message>
        <source>展台</source>
        <translation>Tableau blanc</translation>
    </message>
    <message>
        <source>书籍</source>
        <translation>Livre</translation>
    </message>
    <message>
        <source>设备选择</source>
        <translation>Appareil</translation>
    </message>
    <message>
        <source>WiFi 设备</source>
        <translation>Appareils Wi-Fi</translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>Résolution</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Choisir</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Parcourir</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Numérisation de livres</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>%1模块设置
(开发中...)</source>
        <translation>Réglages du module %1
(en développement...)</translation>
    </message>
    <message>
        <source>删除选中</source>
        <translation>Supprimer la sélection</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Tout sélectionner</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>确定删除选中的缓存图片？</source>
        <translation>Supprimer les images en cache sélectionnées ?</translation>
    </message>
    <message>
        <source>取消全选</source>
        <translation>Tout désélectionner</translation>
    </message>
    <message>
        <source>退出全屏</source>
        <translation>Quitter le plein écran</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Plein écran</translation>
    </message>
    <message>
        <source>水印</source>
        <translation>Filigrane</translation>
    </message>
    <message>
        <source>对焦</source>
        <translation>Mise au point</translation>
    </message>
    <message>
        <source>左旋转</source>
        <translation>Rotation à gauche</translation>
    </message>
    <message>
        <source>右旋转</source>
        <translation>Rotation à droite</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom arrière</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom avant</translation>
    </message>
    <message>
        <source>1:1 显示</source>
        <translation>Taille réelle</translation>
    </message>
    <message>
        <source>冻结</source>
        <translation>Figer</translation>
    </message>
    <message>
        <source>画笔大小</source>
        <translation>Taille du pinceau</translation>
    </message>
    <message>
        <source>颜色选择</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>选择颜色</source>
        <translation>Choisir la couleur</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Déplacer</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Ligne</translation>
    </message>
    <message>
        <source>箭头</source>
        <translation>Flèche</translation>
    </message>
    <message>
        <source>铅笔</source>
        <translation>Crayon</translation>
    </message>
    <message>
        <source>文本输入</source>
        <translation>Texte</translation>
    </message>
    <message>
        <source>橡皮擦</source>
        <translation>Gomme</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Effacer tout</translation>
    </message>
    <message>
        <source>正在检测设备...
若长时间没有反应，请更换USB接口或重启设备</source>
        <translation>Recherche des appareils...
Si rien ne se passe pendant longtemps, essayez un autre port USB ou redémarrez l'appareil</translation>
    </message>
    <message>
        <source>未检测到设备
请连接高拍仪或检查USB连接</source>
        <translation>Aucun appareil détecté
Branchez une caméra de documents ou vérifiez la connexion USB</translation>
    </message>
    <message>
        <source>设备已断开连接
请重新连接设备</source>
        <translation>L'appareil a été déconnecté
Veuillez le reconnecter</translation>
    </message>
    <message>
        <source>WiFi 设备已连接：%1</source>
        <translation>Appareil Wi-Fi connecté : %1</translation>
    </message>
    <message>
        <source>设备已连接：%1</source>
        <translation>Appareil connecté : %1</translation>
    </message>
    <message>
        <source>WiFi 设备已断开：%1</source>
        <translation>Appareil Wi-Fi déconnecté : %1</translation>
    </message>
    <message>
        <source>设备已断开：%1</source>
        <translation>Appareil déconnecté : %1</translation>
    </message>
    <message>
        <source>新手引导</source>
        <translation>Visite guidée</translation>
    </message>
    <message>
        <source>拍摄文件保存成图片JPG、PNG或BMP格式</source>
        <translation>Prendre des photos et les enregistrer en images JPG, PNG ou BMP</translation>
    </message>
    <message>
        <source>扫描拍摄文档，保存成图片或文档PDF格式</source>
        <translation>Numériser des documents et les enregistrer en images ou en documents PDF</translation>
    </message>
    <message>
        <source>条码识别，按设定选项保存成图片或导出条码内容</source>
        <translation>Reconnaître les codes-barres ; enregistrer des images ou exporter le contenu des codes selon les réglages</translation>
    </message>
    <message>
        <source>实时查看预览，白板标注绘图，保存标注图片</source>
        <translation>Afficher l'image en direct, l'annoter comme un tableau blanc et enregistrer l'image annotée</translation>
    </message>
    <message>
        <source>扫描书籍，按照设定选项保存成图片或文档</source>
        <translation>Numériser des livres et les enregistrer en images ou en documents selon les réglages</translation>
    </message>
    <message>
        <source>新手引导，打开新手引导提示</source>
        <translation>Visite guidée : présenter cette fenêtre</translation>
    </message>
    <message>
        <source>切换软件语言</source>
        <translation>Changer la langue de l'application</translation>
    </message>
    <message>
        <source>配置软件，导出软件配置和日志</source>
        <translation>Configurer l'application, exporter ses réglages et ses journaux</translation>
    </message>
    <message>
        <source>选择主设备，切换设备分辨率，设置设备画面效果</source>
        <translation>Choisir la caméra, sa résolution et les réglages de l'image</translation>
    </message>
    <message>
        <source>选择对预览图像进行旋转、放大、缩小等工具</source>
        <translation>Faire pivoter, agrandir ou réduire l'aperçu, et plus</translation>
    </message>
    <message>
        <source>选择拍照模式、剪切模式、输出格式等操作</source>
        <translation>Choisir le mode de capture, le recadrage, le format de sortie, et plus</translation>
    </message>
    <message>
        <source>更新失败: %1</source>
        <translation>Échec de la mise à jour : %1</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Préparation de la mise à jour...</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>Vous avez la dernière version</translation>
    </message>
    <message>
        <source>摄像头权限</source>
        <translation>Autorisation de la caméra</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>L'opération d'autorisation n'a pas pu être effectuée. Veuillez réessayer plus tard</translation>
    </message>
    <message>
        <source>正在等待摄像头授权…</source>
        <translation>En attente de l'autorisation de la caméra…</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>La caméra est restreinte par le système ou votre organisation</translation>
    </message>
    <message>
        <source>需要摄像头权限才能预览和拍照</source>
        <translation>L'autorisation de la caméra est nécessaire pour l'aperçu et la capture</translation>
    </message>
    <message>
        <source>允许摄像头访问</source>
        <translation>Autoriser l'accès à la caméra</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Ouvrir les réglages du système</translation>
    </message>
    <message>
        <source>适应屏幕</source>
        <translation>Ajuster à l'écran</translation>
    </message>
    <message>
        <source>删除选中项</source>
        <translation>Supprimer la sélection</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Renommer</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>图像数据无效</source>
        <translation>Les données de l'image ne sont pas valides</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>无法创建临时文件</source>
        <translation>Impossible de créer un fichier temporaire</translation>
    </message>
    <message>
        <source>文件不存在，无法重命名</source>
        <translation>Le fichier n'existe pas et ne peut pas être renommé</translation>
    </message>
    <message>
        <source>重命名失败</source>
        <translation>Le renommage a échoué</translation>
    </message>
    <message>
        <source>同名文件已存在</source>
        <translation>Un fichier portant ce nom existe déjà</translation>
    </message>
    <message>
        <source>确认删除</source>
        <translation>Confirmer la suppression</translation>
    </message>
    <message>
        <source>确定要删除此图像吗？</source>
        <translation>Supprimer cette image ?</translation>
    </message>
    <message>
        <source>确定要删除选中的图像吗？</source>
        <translation>Supprimer l'image sélectionnée ?</translation>
    </message>
    <message>
        <source>确定要删除选中的 %1 个图像吗？</source>
        <translation>Supprimer les %1 images sélectionnées ?</translation>
    </message>
    <message>
        <source>无法打开浏览器，请手动访问帮助页面：%1</source>
        <translation>Aucun navigateur n'a pu être ouvert. Veuillez consulter vous-même la page d'aide : %1</translation>
    </message>
    <message>
        <source>重命名失败：文件名过长，请缩短后重试</source>
        <translation>Le renommage a échoué : le nom est trop long pour le système de fichiers ; raccourcissez-le et réessayez</translation>
    </message>
    <message>
        <source>无法使用此文件夹保存：%1</source>
        <translation>Ce dossier ne peut pas servir à enregistrer : %1</translation>
    </message>
</context>
<context>
    <name>ModuleSettings</name>
    <message>
        <source>单码扫描</source>
        <translation>Code unique</translation>
    </message>
    <message>
        <source>多码扫描</source>
        <translation>Codes multiples</translation>
    </message>
    <message>
        <source>网址访问</source>
        <translation>Ouvrir l'adresse web</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (image)</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texte</translation>
    </message>
    <message>
        <source>Text+JPG</source>
        <translation>Texte+JPG</translation>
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
        <translation>Numéro de série</translation>
    </message>
    <message>
        <source>日期时间</source>
        <translation>Date et heure</translation>
    </message>
    <message>
        <source>无后缀</source>
        <translation>Sans suffixe</translation>
    </message>
    <message>
        <source>条码内容</source>
        <translation>Contenu du code-barres</translation>
    </message>
    <message>
        <source>拍照模式</source>
        <translation>Mode de capture</translation>
    </message>
    <message>
        <source>拍照间隔</source>
        <translation>Intervalle de capture</translation>
    </message>
    <message>
        <source>扫码模式</source>
        <translation>Mode de lecture</translation>
    </message>
    <message>
        <source>裁剪选择</source>
        <translation>Recadrage</translation>
    </message>
    <message>
        <source>输出效果</source>
        <translation>Effet de sortie</translation>
    </message>
    <message>
        <source>输出格式</source>
        <translation>Format de sortie</translation>
    </message>
    <message>
        <source>命名方式</source>
        <translation>Nommage</translation>
    </message>
    <message>
        <source>命名前缀</source>
        <translation>Préfixe du nom</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Numériser</translation>
    </message>
    <message>
        <source>扫描单页</source>
        <translation>Page unique</translation>
    </message>
    <message>
        <source>扫描多页</source>
        <translation>Plusieurs pages</translation>
    </message>
    <message>
        <source>扫描证件</source>
        <translation>Pièce d'identité</translation>
    </message>
    <message>
        <source>正反面(左右横拼)</source>
        <translation>Recto et verso (côte à côte)</translation>
    </message>
    <message>
        <source>正反面(上下竖拼)</source>
        <translation>Recto et verso (l'un sous l'autre)</translation>
    </message>
    <message>
        <source>Text(OCR)</source>
        <translation>Texte (OCR)</translation>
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
        <translation>Mode de numérisation</translation>
    </message>
    <message>
        <source>识别语言</source>
        <translation>Langues de reconnaissance</translation>
    </message>
    <message>
        <source>手动拍照</source>
        <translation>Manuel</translation>
    </message>
    <message>
        <source>自动拍照</source>
        <translation>Automatique</translation>
    </message>
    <message>
        <source>定时拍照</source>
        <translation>Minuté</translation>
    </message>
    <message>
        <source>不裁剪</source>
        <translation>Sans recadrage</translation>
    </message>
    <message>
        <source>自动裁剪</source>
        <translation>Recadrage automatique</translation>
    </message>
    <message>
        <source>自动裁剪(多图)</source>
        <translation>Recadrage automatique (plusieurs)</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Personnalisé</translation>
    </message>
    <message>
        <source>自定义(矩形)</source>
        <translation>Personnalisé (rectangle)</translation>
    </message>
    <message>
        <source>原图</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>灰度</source>
        <translation>Niveaux de gris</translation>
    </message>
    <message>
        <source>黑白</source>
        <translation>Noir et blanc</translation>
    </message>
    <message>
        <source>黑白（保留印章）</source>
        <translation>Noir et blanc (garder les tampons)</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Saisir un préfixe</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Démarrer</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Photo</translation>
    </message>
    <message>
        <source>单页</source>
        <translation>Page unique</translation>
    </message>
    <message>
        <source>双页左翻</source>
        <translation>Double page, de gauche à droite</translation>
    </message>
    <message>
        <source>双页右翻</source>
        <translation>Double page, de droite à gauche</translation>
    </message>
    <message>
        <source>双页合并</source>
        <translation>Double page fusionnée</translation>
    </message>
    <message>
        <source>自动取主页</source>
        <translation>Automatique</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Page gauche</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Page droite</translation>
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
        <translation>Mode de page</translation>
    </message>
    <message>
        <source>单页取页</source>
        <translation>Page à prendre</translation>
    </message>
    <message>
        <source>黑白质量</source>
        <translation>Qualité noir et blanc</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>Arrêter l'enregistrement</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>Démarrer l'enregistrement</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>La caméra n'est pas initialisée</translation>
    </message>
    <message>
        <source>命名前缀过长：文件名将超出文件系统允许的长度</source>
        <translation>Le préfixe du nom est trop long : les noms de fichier dépasseraient la longueur permise par le système de fichiers</translation>
    </message>
    <message>
        <source>英语</source>
        <translation>Anglais</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>Chinois simplifié</translation>
    </message>
    <message>
        <source>繁体中文</source>
        <translation>Chinois traditionnel</translation>
    </message>
    <message>
        <source>日语</source>
        <translation>Japonais</translation>
    </message>
    <message>
        <source>韩语</source>
        <translation>Coréen</translation>
    </message>
    <message>
        <source>德语</source>
        <translation>Allemand</translation>
    </message>
    <message>
        <source>法语</source>
        <translation>Français</translation>
    </message>
    <message>
        <source>西班牙语</source>
        <translation>Espagnol</translation>
    </message>
    <message>
        <source>意大利语</source>
        <translation>Italien</translation>
    </message>
    <message>
        <source>葡萄牙语</source>
        <translation>Portugais</translation>
    </message>
    <message>
        <source>荷兰语</source>
        <translation>Néerlandais</translation>
    </message>
    <message>
        <source>波兰语</source>
        <translation>Polonais</translation>
    </message>
    <message>
        <source>瑞典语</source>
        <translation>Suédois</translation>
    </message>
    <message>
        <source>捷克语</source>
        <translation>Tchèque</translation>
    </message>
    <message>
        <source>罗马尼亚语</source>
        <translation>Roumain</translation>
    </message>
    <message>
        <source>土耳其语</source>
        <translation>Turc</translation>
    </message>
    <message>
        <source>俄语</source>
        <translation>Russe</translation>
    </message>
</context>
<context>
    <name>NoticeBar</name>
    <message>
        <source>关闭</source>
        <translation>Désactivé</translation>
    </message>
</context>
<context>
    <name>OcrProgressPanel</name>
    <message>
        <source>取消</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>正在取消文字识别…</source>
        <translation>Annulation de la reconnaissance de texte…</translation>
    </message>
    <message>
        <source>正在识别文字：第 %1 页，共 %2 页</source>
        <translation>Reconnaissance du texte : page %1 sur %2</translation>
    </message>
</context>
<context>
    <name>OutputService</name>
    <message>
        <source>此页未丢失，已保存到文件夹：%1</source>
        <translation>La page n’est pas perdue : elle a été conservée dans le dossier %1</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Impossible de créer le dossier : %1</translation>
    </message>
    <message>
        <source>图像为空，无法保存</source>
        <translation>L'image est vide et ne peut pas être enregistrée</translation>
    </message>
    <message>
        <source>保存路径为空</source>
        <translation>Le dossier d'enregistrement est vide</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Échec de l'enregistrement : %1</translation>
    </message>
    <message>
        <source>没有要保存的图像</source>
        <translation>Il n'y a aucune image à enregistrer</translation>
    </message>
    <message>
        <source>没有要导出的图像</source>
        <translation>Il n'y a aucune image à exporter</translation>
    </message>
    <message>
        <source>无法创建 PDF: %1</source>
        <translation>Impossible de créer le PDF : %1</translation>
    </message>
    <message>
        <source>Excel 导出失败: %1</source>
        <translation>Échec de l'exportation Excel : %1</translation>
    </message>
    <message>
        <source>请先选择 OCR 识别语言</source>
        <translation>Choisissez d'abord une langue OCR</translation>
    </message>
    <message>
        <source>未识别到有效文字</source>
        <translation>Aucun texte reconnu</translation>
    </message>
    <message>
        <source>输出文件为空</source>
        <translation>Le fichier de sortie est vide</translation>
    </message>
    <message>
        <source>识别结果与所选 OCR 语言不一致</source>
        <translation>Le texte reconnu ne correspond pas à la langue OCR choisie</translation>
    </message>
    <message>
        <source>生成的 Word/Excel 文件无效</source>
        <translation>Le fichier Word/Excel écrit n'est pas valide</translation>
    </message>
    <message>
        <source>无法读取输出文件</source>
        <translation>Impossible de lire le fichier de sortie</translation>
    </message>
    <message>
        <source>导出结果未通过校验</source>
        <translation>Le résultat exporté n'a pas passé la vérification</translation>
    </message>
    <message>
        <source>OCR 导出失败，请检查保存目录权限、磁盘空间及 OCR 是否可用</source>
        <translation>L'exportation OCR a échoué. Vérifiez les droits du dossier d'enregistrement, l'espace disque libre et la disponibilité de l'OCR</translation>
    </message>
    <message>
        <source>OCR 失败：%1，未保存文件</source>
        <translation>Échec de l'OCR : %1 ; aucun fichier n'a été enregistré</translation>
    </message>
    <message>
        <source>OCR Word 失败：%1，未保存文件</source>
        <translation>Échec de l'OCR Word : %1 ; aucun fichier n'a été enregistré</translation>
    </message>
    <message>
        <source>文字识别已取消，未保存文件</source>
        <translation>La reconnaissance de texte a été annulée ; aucun fichier n'a été enregistré</translation>
    </message>
    <message>
        <source>OCR 导出失败：%1</source>
        <translation>Échec de l'export OCR : %1</translation>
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
        <translation>Photos rapides avec compte à rebours et prise de vue en continu</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Saisir un préfixe</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsViewModel</name>
    <message>
        <source>选择保存路径</source>
        <translation>Choisir le dossier d'enregistrement</translation>
    </message>
</context>
<context>
    <name>PhotoViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>La caméra n'est pas initialisée</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Impossible d'obtenir une image</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>L'enregistrement de l'image a échoué</translation>
    </message>
    <message>
        <source>未生成有效图像</source>
        <translation>Aucune image valide n'a été produite</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>图片区域需要位于照片内，四角不能交叉，最多 64 个区域。</source>
        <translation>Les zones d'image doivent être dans la photo, leurs coins ne doivent pas se croiser, et il peut y en avoir 64 au plus.</translation>
    </message>
</context>
<context>
    <name>RecordingService</name>
    <message>
        <source>已在录制中</source>
        <translation>Enregistrement vidéo déjà en cours</translation>
    </message>
    <message>
        <source>无效的视频分辨率: %1x%2</source>
        <translation>Résolution vidéo non valide : %1x%2</translation>
    </message>
    <message>
        <source>创建录制器失败</source>
        <translation>La création de l'enregistreur a échoué</translation>
    </message>
    <message>
        <source>启动录制失败</source>
        <translation>Le démarrage de l'enregistrement a échoué</translation>
    </message>
</context>
<context>
    <name>ScanPedalInput</name>
    <message>
        <source>保存失败，请重试。</source>
        <translation>L'enregistrement a échoué, veuillez réessayer.</translation>
    </message>
    <message>
        <source>请只踩踏一个按键，不要同时按其他键。</source>
        <translation>N'appuyez que sur une seule touche, sans appuyer sur d'autres touches en même temps.</translation>
    </message>
    <message>
        <source>请前往设置→系统权限，允许脚踏板的输入监控权限后返回重试。</source>
        <translation>Allez dans Réglages → Autorisations système, autorisez la surveillance des entrées pour la pédale, puis réessayez.</translation>
    </message>
</context>
<context>
    <name>ScanPedalSettingsPage</name>
    <message>
        <source>踩下</source>
        <translation>Appuyer</translation>
    </message>
    <message>
        <source>松开</source>
        <translation>Relâcher</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirmer</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Pédale</translation>
    </message>
    <message>
        <source>绑定设备后，踩踏即可扫描。</source>
        <translation>Une fois un appareil associé, un appui sur la pédale lance la numérisation.</translation>
    </message>
    <message>
        <source>设备绑定</source>
        <translation>Association de l'appareil</translation>
    </message>
    <message>
        <source>启用脚踏板</source>
        <translation>Activer la pédale</translation>
    </message>
    <message>
        <source>学习后，踩踏一次触发当前模块扫描。仅在主窗口位于前台且未处理图片时生效。</source>
        <translation>Après l'apprentissage, un appui numérise dans le module actuel. Seulement lorsque la fenêtre principale est au premier plan et qu'aucune image n'est en cours de traitement.</translation>
    </message>
    <message>
        <source>
读取输入设备需要所在用户属于 input 组（加入后需重新登录），使用普通用户权限监听，不独占设备。请只绑定专用键盘式 HID 脚踏板；程序前台时识别踏板并过滤对应按键，后台时释放监听，踏板可能像键盘一样输入按键。普通键盘不要作为脚踏板绑定。</source>
        <translation>
La lecture des périphériques d'entrée exige que l'utilisateur appartienne au groupe input (reconnectez-vous après l'ajout). L'écoute se fait avec les droits normaux de l'utilisateur, sans accaparer l'appareil. N'associez qu'une pédale HID dédiée de type clavier : quand le programme est au premier plan, la pédale est reconnue et sa touche filtrée ; en arrière-plan l'écoute cesse et la pédale peut saisir des touches comme un clavier. N'associez pas un clavier ordinaire comme pédale.</translation>
    </message>
    <message>
        <source>前往系统权限</source>
        <translation>Ouvrir les autorisations système</translation>
    </message>
    <message>
        <source>已绑定设备</source>
        <translation>Appareil associé</translation>
    </message>
    <message>
        <source>触发按键</source>
        <translation>Touche de déclenchement</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>État</translation>
    </message>
    <message>
        <source>此平台暂不支持脚踏板绑定</source>
        <translation>L'association d'une pédale n'est pas prise en charge sur cette plateforme</translation>
    </message>
    <message>
        <source>输入监听不可用，请重启程序后重试</source>
        <translation>L'écoute des entrées n'est pas disponible ; redémarrez le programme et réessayez</translation>
    </message>
    <message>
        <source>未绑定</source>
        <translation>Non associée</translation>
    </message>
    <message>
        <source>未连接，请插入设备；更换接口后可能需要重新学习</source>
        <translation>Non connectée : branchez l'appareil ; après un changement de port, un nouvel apprentissage peut être nécessaire</translation>
    </message>
    <message>
        <source>设备身份不唯一，请重新学习</source>
        <translation>L'identité de l'appareil n'est pas unique ; veuillez refaire l'apprentissage</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connectée</translation>
    </message>
    <message>
        <source>已停用</source>
        <translation>Désactivée</translation>
    </message>
    <message>
        <source>请允许输入监控，然后返回重试</source>
        <translation>Autorisez la surveillance des entrées, puis réessayez</translation>
    </message>
    <message>
        <source>请先松开脚踏板，再踩踏扫描</source>
        <translation>Relâchez d'abord la pédale, puis appuyez pour numériser</translation>
    </message>
    <message>
        <source>重新学习</source>
        <translation>Refaire l'apprentissage</translation>
    </message>
    <message>
        <source>开始学习</source>
        <translation>Commencer l'apprentissage</translation>
    </message>
    <message>
        <source>解除绑定</source>
        <translation>Dissocier</translation>
    </message>
    <message>
        <source>学习脚踏板</source>
        <translation>Apprentissage de la pédale</translation>
    </message>
    <message>
        <source>请踩下并松开脚踏板一次。学习期间不会扫描。</source>
        <translation>Appuyez une fois sur la pédale puis relâchez-la. Rien n'est numérisé pendant l'apprentissage.</translation>
    </message>
    <message>
        <source>踩下、松开、确认</source>
        <translation>Appuyer, relâcher, confirmer</translation>
    </message>
    <message>
        <source>等待踩踏</source>
        <translation>En attente d'un appui</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>使用此绑定</source>
        <translation>Utiliser cette association</translation>
    </message>
    <message>
        <source>已识别</source>
        <translation>Reconnue</translation>
    </message>
    <message>
        <source>设备：%1
按键：%2
请确认这是你的脚踏板。</source>
        <translation>Appareil : %1
Touche : %2
Veuillez confirmer qu'il s'agit de votre pédale.</translation>
    </message>
    <message>
        <source>设备已断开，请重新踩踏。</source>
        <translation>L'appareil a été déconnecté ; appuyez de nouveau.</translation>
    </message>
    <message>
        <source>学习超时，原绑定未更改，请重试。</source>
        <translation>Délai d'apprentissage dépassé ; l'association n'a pas changé. Veuillez réessayer.</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>标准压缩</source>
        <translation>Compression standard</translation>
    </message>
    <message>
        <source>低压缩率</source>
        <translation>Compression faible</translation>
    </message>
    <message>
        <source>高压缩率</source>
        <translation>Compression élevée</translation>
    </message>
    <message>
        <source>保存未经裁剪、展平的拍摄原图，便于重新调整，会占用额外磁盘空间。此设置对后续扫描生效。关闭后，成功保存结果的原图将在下次扫描或退出时清理；失败、取消或尚未完整导出时仍保留。清理后无法重新调整历史书页。</source>
        <translation>Conserve les captures originales non recadrées et non aplanies pour pouvoir les réajuster ; cela occupe de l'espace disque supplémentaire. S'applique aux numérisations suivantes. Si désactivé, les originaux des résultats enregistrés avec succès sont supprimés à la numérisation suivante ou à la fermeture ; ceux en échec, annulés ou exportés incomplètement sont conservés. Les originaux supprimés ne peuvent plus être réajustés.</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>图像</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Pédale</translation>
    </message>
    <message>
        <source>系统权限</source>
        <translation>Autorisations système</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Diagnostic des appareils</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>图像压缩选项</source>
        <translation>Compression des images</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Numérisation de livres</translation>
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
        <translation>Conserver les originaux des livres numérisés</translation>
    </message>
    <message>
        <source>保留拍摄原图，便于重新处理，会占用额外磁盘空间。</source>
        <translation>Conserver les captures originales pour les retraiter ; cela occupe de l'espace disque supplémentaire.</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Rétablir les valeurs par défaut</translation>
    </message>
</context>
<context>
    <name>SharedCameraViewModel</name>
    <message>
        <source>等待授权的设备已断开</source>
        <translation>L'appareil en attente d'autorisation a été déconnecté</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>La caméra est restreinte par le système ou votre organisation</translation>
    </message>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>L'accès à la caméra n'est pas autorisé. Autorisez-le dans les réglages, sous « Autorisations système »</translation>
    </message>
    <message>
        <source>摄像头没有画面，未保存。请检查摄像头的连接，或重新插拔摄像头。</source>
        <translation>La caméra n'affiche aucune image ; rien n'a été enregistré. Vérifiez le branchement de la caméra, ou débranchez-la et rebranchez-la.</translation>
    </message>
</context>
<context>
    <name>SharedPreviewWidget</name>
    <message>
        <source>正在处理...</source>
        <translation>Traitement...</translation>
    </message>
</context>
<context>
    <name>SystemPermissionPanel</name>
    <message>
        <source>摄像头</source>
        <translation>Caméra</translation>
    </message>
    <message>
        <source>用于实时预览、拍照和录像</source>
        <translation>Pour l'aperçu en direct, les photos et l'enregistrement vidéo</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>仅在录制声音时使用</source>
        <translation>Utilisé uniquement pour enregistrer le son</translation>
    </message>
    <message>
        <source>输入监控（脚踏板）</source>
        <translation>Surveillance des entrées (pédale)</translation>
    </message>
    <message>
        <source>用于学习脚踏板和踩踏扫描。读取输入设备需要当前用户属于 input 组；加入后需重新登录。</source>
        <translation>Pour l'apprentissage de la pédale et la numérisation à la pédale. La lecture des périphériques d'entrée exige que l'utilisateur appartienne au groupe input ; reconnectez-vous après l'ajout.</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>Demande d'autorisation…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Autorisé</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Pas encore demandé</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Non autorisé</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Restreint par le système ou l'organisation</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Géré par le système</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Indéterminé</translation>
    </message>
    <message>
        <source>请求访问</source>
        <translation>Demander l'accès</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Ouvrir les réglages du système</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>L'opération d'autorisation n'a pas pu être effectuée. Veuillez réessayer plus tard</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>软件更新</source>
        <translation>Mise à jour du logiciel</translation>
    </message>
    <message>
        <source>正在检查更新...</source>
        <translation>Recherche de mises à jour...</translation>
    </message>
    <message>
        <source>稍后</source>
        <translation>Plus tard</translation>
    </message>
    <message>
        <source>立即更新</source>
        <translation>Mettre à jour maintenant</translation>
    </message>
    <message>
        <source>当前版本: v%1</source>
        <translation>Version actuelle : v%1</translation>
    </message>
    <message>
        <source>取消更新</source>
        <translation>Annuler la mise à jour</translation>
    </message>
    <message>
        <source>发现新版本: v%1</source>
        <translation>Nouvelle version trouvée : v%1</translation>
    </message>
    <message>
        <source>可以更新到新版本</source>
        <translation>Une nouvelle version est disponible</translation>
    </message>
    <message>
        <source>正在下载...</source>
        <translation>Téléchargement...</translation>
    </message>
    <message>
        <source>正在下载... (%1 MB)</source>
        <translation>Téléchargement... (%1 Mo)</translation>
    </message>
    <message>
        <source>正在下载... %1%</source>
        <translation>Téléchargement... %1%</translation>
    </message>
    <message>
        <source>更新已就绪，请重启应用</source>
        <translation>La mise à jour est prête ; veuillez redémarrer l'application</translation>
    </message>
    <message>
        <source>已取消更新</source>
        <translation>Mise à jour annulée</translation>
    </message>
    <message>
        <source>更新中...</source>
        <translation>Mise à jour...</translation>
    </message>
    <message>
        <source>正在应用更新...</source>
        <translation>Application de la mise à jour...</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>Préparation de la mise à jour...</translation>
    </message>
</context>
<context>
    <name>Varnel::UpdateService</name>
    <message>
        <source>准备更新失败</source>
        <translation>La préparation de la mise à jour a échoué</translation>
    </message>
    <message>
        <source>Failed to launch update helper with admin privileges</source>
        <translation>Impossible de lancer l'assistant de mise à jour avec les droits d'administrateur</translation>
    </message>
</context>
<context>
    <name>WatermarkPopup</name>
    <message>
        <source>内容</source>
        <translation>Contenu</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>Police</translation>
    </message>
    <message>
        <source>字号</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>透明度</source>
        <translation>Opacité</translation>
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
        <translation>Le contenu remplit toute la page</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上左边对齐</source>
        <translation>En haut à gauche</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上居中对齐</source>
        <translation>En haut au centre</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上右边对齐</source>
        <translation>En haut à droite</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上左边对齐</source>
        <translation>Au milieu à gauche</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上居中对齐</source>
        <translation>Au centre</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上右边对齐</source>
        <translation>Au milieu à droite</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上左边对齐</source>
        <translation>En bas à gauche</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上居中对齐</source>
        <translation>En bas au centre</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上右边对齐</source>
        <translation>En bas à droite</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>选择图片水印</source>
        <translation>Choisir une image de filigrane</translation>
    </message>
    <message>
        <source>无水印</source>
        <translation>Sans filigrane</translation>
    </message>
    <message>
        <source>添加水印</source>
        <translation>Ajouter un filigrane</translation>
    </message>
    <message>
        <source>图片文件 (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>Fichiers image (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
</context>
<context>
    <name>WhiteboardModule</name>
    <message>
        <source>展台</source>
        <translation>Tableau blanc</translation>
    </message>
    <message>
        <source>实时展示画面，支持批注和录制</source>
        <translation>Image en direct avec annotation et enregistrement</translation>
    </message>
</context>
<context>
    <name>WhiteboardViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>La caméra n'est pas initialisée</translation>
    </message>
    <message>
        <source>视图未初始化</source>
        <translation>La vue n'est pas initialisée</translation>
    </message>
    <message>
        <source>无法获取当前帧</source>
        <translation>Impossible d'obtenir l'image actuelle</translation>
    </message>
    <message>
        <source>截图合成失败</source>
        <translation>La composition de la capture d'écran a échoué</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>L'enregistrement de l'image a échoué</translation>
    </message>
</context>
<context>
    <name>WifiDeviceDialog</name>
    <message>
        <source>WiFi 设备管理</source>
        <translation>Appareils Wi-Fi</translation>
    </message>
    <message>
        <source>搜索设备（路由器模式）</source>
        <translation>Rechercher des appareils (mode routeur)</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>添加选中</source>
        <translation>Ajouter la sélection</translation>
    </message>
    <message>
        <source>手动添加</source>
        <translation>Ajouter manuellement</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>最近使用（点击填入，右键删除）</source>
        <translation>Récemment utilisés (clic pour remplir, clic droit pour supprimer)</translation>
    </message>
    <message>
        <source>STA 配置</source>
        <translation>Réglages STA</translation>
    </message>
    <message>
        <source>显示密码</source>
        <translation>Afficher le mot de passe</translation>
    </message>
    <message>
        <source>可选，留空自动</source>
        <translation>Facultatif ; vide pour automatique</translation>
    </message>
    <message>
        <source>密码:</source>
        <translation>Mot de passe :</translation>
    </message>
    <message>
        <source>静态IP:</source>
        <translation>IP statique :</translation>
    </message>
    <message>
        <source>启用 STA</source>
        <translation>Activer STA</translation>
    </message>
    <message>
        <source>将设备连接至上方路由器 WiFi（STA 模式）</source>
        <translation>Connecter l'appareil au Wi-Fi du routeur ci-dessus (mode STA)</translation>
    </message>
    <message>
        <source>恢复 AP 模式</source>
        <translation>Rétablir le mode AP</translation>
    </message>
    <message>
        <source>清除设备 STA 配置，恢复设备热点（AP）模式</source>
        <translation>Effacer les réglages STA de l'appareil et rétablir son mode point d'accès (AP)</translation>
    </message>
    <message>
        <source>历史配置（点击填入，右键移除记录）</source>
        <translation>Réglages précédents (clic pour remplir, clic droit pour retirer l'entrée)</translation>
    </message>
    <message>
        <source>隐藏密码</source>
        <translation>Masquer le mot de passe</translation>
    </message>
    <message>
        <source>静态IP: %1</source>
        <translation>IP statique : %1</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>移除记录</source>
        <translation>Retirer l'entrée</translation>
    </message>
    <message>
        <source>正在搜索局域网设备</source>
        <translation>Recherche d'appareils sur le réseau local</translation>
    </message>
    <message>
        <source>未找到设备，请确认WIFI设备已启动或连接路由器并重试</source>
        <translation>Aucun appareil trouvé. Vérifiez que l'appareil Wi-Fi est allumé ou connecté au routeur, puis réessayez</translation>
    </message>
</context>
<context>
    <name>OcrWorker</name>
    <message>
        <source>没有可识别的图像</source>
        <translation>Aucune image à reconnaître</translation>
    </message>
    <message>
        <source>文字识别不可用</source>
        <translation>La reconnaissance de texte n'est pas disponible</translation>
    </message>
    <message>
        <source>所选识别语言未安装</source>
        <translation>La langue de reconnaissance choisie n'est pas installée</translation>
    </message>
    <message>
        <source>文字识别失败</source>
        <translation>Échec de la reconnaissance de texte</translation>
    </message>
    <message>
        <source>图像太小，未识别到文字</source>
        <translation>L'image est trop petite ; aucun texte reconnu</translation>
    </message>
    <message>
        <source>未识别到文字</source>
        <translation>Aucun texte reconnu</translation>
    </message>
    <message>
        <source>无法写入识别结果文件，请检查保存目录权限和磁盘空间</source>
        <translation>Impossible d'écrire le texte reconnu ; vérifiez les droits du dossier d'enregistrement et l'espace libre</translation>
    </message>
</context>
<context>
    <name>WholeFile</name>
    <message>
        <source>保存文件夹不可写入</source>
        <translation>Impossible d&apos;écrire dans le dossier d&apos;enregistrement</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>Le nom du fichier est trop long</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>Le disque est plein</translation>
    </message>
    <message>
        <source>保存文件夹不存在</source>
        <translation>Le dossier d&apos;enregistrement n&apos;existe pas</translation>
    </message>
    <message>
        <source>目标不是普通文件</source>
        <translation>La cible n&apos;est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
</TS>
