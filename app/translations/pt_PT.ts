<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT" sourcelanguage="zh_CN">
<context>
    <name>AppMessageBox</name>
    <message>
        <source>取消</source>
        <translation>Cancelar</translation>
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
        <translation>Permissão da câmara</translation>
    </message>
    <message>
        <source>摄像头权限未允许，是否打开系统设置？</source>
        <translation>O acesso à câmara não está permitido. Abrir as definições do sistema?</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>A câmara está restringida pelo sistema ou pela sua organização</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Não foi possível executar a operação de permissões. Tente novamente mais tarde</translation>
    </message>
</context>
<context>
    <name>BarcodeModule</name>
    <message>
        <source>条码</source>
        <translation>Código de barras</translation>
    </message>
    <message>
        <source>条码扫描，支持单码/多码识别、多种输出格式</source>
        <translation>Leitura de códigos de barras: um ou vários códigos, vários formatos de saída</translation>
    </message>
</context>
<context>
    <name>BarcodeSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Introduza um prefixo</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Digitalizar</translation>
    </message>
</context>
<context>
    <name>BarcodeViewModel</name>
    <message>
        <source>条码识别功能不可用</source>
        <translation>O reconhecimento de códigos de barras não está disponível</translation>
    </message>
    <message>
        <source>无法获取摄像头画面</source>
        <translation>Não é possível obter a imagem da câmara</translation>
    </message>
    <message>
        <source>未识别到条码</source>
        <translation>Nenhum código de barras reconhecido</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Falha ao guardar: %1</translation>
    </message>
    <message>
        <source>未识别到条码或网址</source>
        <translation>Nenhum código de barras ou endereço web reconhecido</translation>
    </message>
    <message>
        <source>已识别：%1</source>
        <translation>Lido: %1</translation>
    </message>
</context>
<context>
    <name>BookGeometryDialog</name>
    <message>
        <source>边界由用户确认，请核对页边和正文是否完整。</source>
        <translation>As margens foram confirmadas por si; verifique se as margens da página e o texto estão completos.</translation>
    </message>
    <message>
        <source>书脊应在左右页之间连续延伸，不能折返或交叉。</source>
        <translation>A lombada deve estender-se sem interrupções entre a página esquerda e a direita, sem voltar para trás nem se cruzar.</translation>
    </message>
    <message>
        <source>请将书脊控制点放在照片内。</source>
        <translation>Coloque os pontos de controlo da lombada dentro da fotografia.</translation>
    </message>
    <message>
        <source>曲线越出照片或发生交叉，请调整页边弧线和书脊。</source>
        <translation>Uma curva sai da fotografia ou cruza outra; ajuste as curvas das margens e a lombada.</translation>
    </message>
    <message>
        <source>四角需要位于照片内，不能交叉或重叠。</source>
        <translation>Os quatro cantos têm de estar dentro da fotografia e não se podem cruzar nem sobrepor.</translation>
    </message>
    <message>
        <source>物理页边无效或不连续，请调整四角、弧线和书脊。</source>
        <translation>As margens da página são inválidas ou estão interrompidas; ajuste os cantos, as curvas e a lombada.</translation>
    </message>
    <message>
        <source>书页范围调整</source>
        <translation>Ajustar a área da página</translation>
    </message>
    <message>
        <source>拖动圆点调整四角和书脊，拖动方点调整页边，双击方点拉直该边。滚轮缩放，中键或空格加拖动平移；Ctrl+Z 撤销，Ctrl+Y 重做，Ctrl+0 适合窗口，Ctrl+R 重置范围。</source>
        <translation>Arraste os pontos redondos para ajustar os cantos e a lombada e os quadrados para ajustar as margens; um duplo clique num ponto quadrado endireita a sua margem. A roda amplia ou reduz; o botão do meio ou Espaço mais arrastar desloca; Ctrl+Z anular, Ctrl+Y refazer, Ctrl+0 ajustar à janela, Ctrl+R repor a área.</translation>
    </message>
    <message>
        <source>自动检测未通过，当前为手动参考框，请对齐实际纸张边缘。</source>
        <translation>A deteção automática falhou; este é um quadro de referência manual. Alinhe-o com as margens reais do papel.</translation>
    </message>
    <message>
        <source>部分书页在照片外，只能确认当前可见范围。</source>
        <translation>Parte da página está fora da fotografia; só é possível confirmar a área visível.</translation>
    </message>
    <message>
        <source>书页边界</source>
        <translation>Margens da página</translation>
    </message>
    <message>
        <source>图片区域</source>
        <translation>Áreas de imagem</translation>
    </message>
    <message>
        <source>删除所选图片区域</source>
        <translation>Eliminar a área de imagem selecionada</translation>
    </message>
    <message>
        <source>恢复自动识别</source>
        <translation>Repor a deteção automática</translation>
    </message>
    <message>
        <source>拖动方点调整页边，双击方点拉直该边</source>
        <translation>Arraste os pontos quadrados para ajustar as margens; um duplo clique endireita a margem</translation>
    </message>
    <message>
        <source>图片区域：在空白位置拖动新增框，拖动框内移动、四角缩放，Delete 删除；Ctrl+Z 撤销，Ctrl+Y 重做。</source>
        <translation>Áreas de imagem: arraste num espaço vazio para adicionar uma caixa, arraste dentro dela para a mover, pelos cantos para a redimensionar, Delete elimina-a; Ctrl+Z anular, Ctrl+Y refazer.</translation>
    </message>
    <message>
        <source>取消，保留原图</source>
        <translation>Cancelar e manter o original</translation>
    </message>
    <message>
        <source>使用这些边界</source>
        <translation>Usar estas margens</translation>
    </message>
    <message>
        <source>确认当前书页边界并处理</source>
        <translation>Confirmar as margens atuais da página e processar</translation>
    </message>
</context>
<context>
    <name>BookModule</name>
    <message>
        <source>书籍</source>
        <translation>Livro</translation>
    </message>
    <message>
        <source>书籍扫描，支持分页模式</source>
        <translation>Digitalização de livros com modos de página</translation>
    </message>
</context>
<context>
    <name>BookScanService</name>
    <message>
        <source>正在精修文字行，请稍候…</source>
        <translation>A afinar as linhas de texto, aguarde…</translation>
    </message>
    <message>
        <source>正在校正书脊与页边…</source>
        <translation>A corrigir a lombada e as margens da página…</translation>
    </message>
    <message>
        <source>正在生成展平图片…</source>
        <translation>A criar a imagem aplanada…</translation>
    </message>
    <message>
        <source>正在生成黑白二值化图片…</source>
        <translation>A criar a imagem a preto e branco…</translation>
    </message>
    <message>
        <source>正在进行书页曲面展平…</source>
        <translation>A aplanar a superfície da página…</translation>
    </message>
    <message>
        <source>正在校正文字行…</source>
        <translation>A endireitar as linhas de texto…</translation>
    </message>
    <message>
        <source>正在检查并修复压页手指…</source>
        <translation>A procurar e remover dedos na página…</translation>
    </message>
    <message>
        <source>正在分析书页范围…</source>
        <translation>A analisar a área da página…</translation>
    </message>
    <message>
        <source>已完成几何校正，曲面展平未完成，请检查结果。</source>
        <translation>Geometria corrigida, mas o aplanamento não foi concluído; verifique o resultado.</translation>
    </message>
    <message>
        <source>已展平照片内可见书页。部分纸张超出画面，请检查页边及内容是否完整。</source>
        <translation>As páginas visíveis foram aplanadas. Parte do papel está fora da imagem; verifique se as margens e o conteúdo estão completos.</translation>
    </message>
    <message>
        <source>展平完成，请检查页边与书脊附近的内容。</source>
        <translation>Aplanamento concluído; verifique o conteúdo junto às margens e à lombada.</translation>
    </message>
    <message>
        <source>书页展平完成</source>
        <translation>Aplanamento da página concluído</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Processamento da página cancelado; o original foi mantido.</translation>
    </message>
    <message>
        <source>书页处理超过时限，已停止任务并保留原图。可调整书页范围后重试。</source>
        <translation>O processamento da página demorou demasiado e foi interrompido; o original foi mantido. Ajuste a área da página e tente novamente.</translation>
    </message>
    <message>
        <source>当前页边可能裁到文字，已保留原图。请向外调整页边后重试。</source>
        <translation>As margens atuais podem cortar texto; o original foi mantido. Mova as margens para fora e tente novamente.</translation>
    </message>
    <message>
        <source>书页靠近照片边缘，无法确认正文是否被截断，已保留原图。请将整本书移入画面，或调整当前书页范围后重试。</source>
        <translation>A página está perto da margem da fotografia e não é possível excluir texto cortado; o original foi mantido. Coloque o livro inteiro na imagem ou ajuste a área da página e tente novamente.</translation>
    </message>
    <message>
        <source>书页处理未完成，已保留原图。可检查并手动调整范围后重试。</source>
        <translation>O processamento da página não foi concluído; o original foi mantido. Verifique a área, ajuste-a manualmente e tente novamente.</translation>
    </message>
    <message>
        <source>图文页面请使用双页范围调整，原图已保留。</source>
        <translation>Em páginas com imagens, ajuste a área da página dupla; o original foi mantido.</translation>
    </message>
    <message>
        <source>图像为空</source>
        <translation>A imagem está vazia</translation>
    </message>
    <message>
        <source>书扫模型不可用，原图已保留。</source>
        <translation>Os modelos de digitalização de livros não estão disponíveis; o original foi mantido.</translation>
    </message>
    <message>
        <source>无法读取书页图像，原图已保留。</source>
        <translation>Não é possível ler a imagem da página; o original foi mantido.</translation>
    </message>
    <message>
        <source>书页处理未通过，原图已保留。请检查书页范围或版式。</source>
        <translation>O processamento da página não passou na verificação; o original foi mantido. Verifique a área da página ou a paginação.</translation>
    </message>
    <message>
        <source>正在检测并展平书页…</source>
        <translation>A detetar e aplanar as páginas…</translation>
    </message>
    <message>
        <source>书页处理超时，原图已保留。</source>
        <translation>Tempo esgotado no processamento da página; o original foi mantido.</translation>
    </message>
    <message>
        <source>书页展平完成，请检查图片区域与周围文字。</source>
        <translation>Aplanamento da página concluído; verifique as áreas de imagem e o texto à volta.</translation>
    </message>
    <message>
        <source>书页处理失败，已保留原图。</source>
        <translation>Falha no processamento da página; o original foi mantido.</translation>
    </message>
</context>
<context>
    <name>BookSettingsPanel</name>
    <message>
        <source>单页只输出所选一侧书页；双页左翻按左页、右页输出；双页右翻按右页、左页输出；双页合并输出一张横向拼图。</source>
        <translation>Página única guarda apenas o lado escolhido; página dupla da esquerda para a direita guarda a esquerda e depois a direita; da direita para a esquerda, a direita e depois a esquerda; página dupla unida guarda uma única imagem horizontal.</translation>
    </message>
    <message>
        <source>自动优先取完整、占主要画面的书页；两页接近时首次取左页，扫描后保持所选侧。重新选择自动可重新判断。</source>
        <translation>Automático escolhe a página completa que ocupa a maior parte da imagem; se forem semelhantes, primeiro a esquerda, e após digitalizar mantém o lado escolhido. Volte a escolher Automático para decidir de novo.</translation>
    </message>
    <message>
        <source>正文和背景按黑白处理，检测到的红色、蓝色印章保留原色。</source>
        <translation>O texto e o fundo passam a preto e branco; os carimbos vermelhos e azuis detetados mantêm a cor.</translation>
    </message>
    <message>
        <source>保留更细腻的笔画边缘，图片尺寸较大。</source>
        <translation>Mantém contornos de traço mais finos; ficheiros maiores.</translation>
    </message>
    <message>
        <source>图片尺寸较小，便于查看和分享。</source>
        <translation>Ficheiros mais pequenos, fáceis de ver e partilhar.</translation>
    </message>
    <message>
        <source>勾选后，文字为黑白，照片和插图保留明暗细节。取消勾选后，照片和插图也转成纯黑白。</source>
        <translation>Selecionado: o texto fica a preto e branco e as fotografias e ilustrações mantêm os tons. Não selecionado: as fotografias e ilustrações também passam a preto e branco puro.</translation>
    </message>
    <message>
        <source>仅修复书页空白边缘的压页手指；遮住正文、图片或印章时保留原样。</source>
        <translation>Remove apenas os dedos nas margens vazias; os que tapam texto, imagens ou carimbos ficam como estão.</translation>
    </message>
    <message>
        <source>切换左/右页</source>
        <translation>Trocar página esquerda/direita</translation>
    </message>
    <message>
        <source>插图保留灰阶</source>
        <translation>Manter os tons das ilustrações</translation>
    </message>
    <message>
        <source>去除压页手指</source>
        <translation>Remover dedos</translation>
    </message>
    <message>
        <source>黑白细字建议选择 PNG 或 PDF，可无损保存。JPG 会压缩文字边缘。</source>
        <translation>Para texto fino a preto e branco escolha PNG ou PDF, que guardam sem perdas. O JPG comprime as margens do texto.</translation>
    </message>
    <message>
        <source>调整当前书页范围</source>
        <translation>Ajustar a área da página atual</translation>
    </message>
    <message>
        <source>拍下当前画面，拖动页边和书脊后处理</source>
        <translation>Capta a imagem atual; arraste as margens e a lombada e depois processe</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Exportar</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Iniciar</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Parar</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Digitalizar</translation>
    </message>
    <message>
        <source>处理中…</source>
        <translation>A processar…</translation>
    </message>
</context>
<context>
    <name>BookViewModel</name>
    <message>
        <source>当前取页：未检测到所选书页</source>
        <translation>Página atual: a página escolhida não foi encontrada</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Página direita</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Página esquerda</translation>
    </message>
    <message>
        <source>（手动）</source>
        <translation> (manual)</translation>
    </message>
    <message>
        <source>（已保持）</source>
        <translation> (mantida)</translation>
    </message>
    <message>
        <source>（自动）</source>
        <translation> (automática)</translation>
    </message>
    <message>
        <source>当前取页：%1%2</source>
        <translation>Página atual: %1%2</translation>
    </message>
    <message>
        <source>当前取页：唯一书页</source>
        <translation>Página atual: a única página</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>A câmara não está inicializada</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Não é possível obter uma imagem</translation>
    </message>
    <message>
        <source>书页处理已停止：%1</source>
        <translation>Processamento da página interrompido: %1</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>Processamento da página cancelado; o original foi mantido.</translation>
    </message>
    <message>
        <source>处理或保存图片时发生异常。</source>
        <translation>Ocorreu um erro ao processar ou guardar a imagem.</translation>
    </message>
    <message>
        <source>无法保存原图，请检查保存目录或磁盘空间。</source>
        <translation>Não é possível guardar o original; verifique a pasta de destino ou o espaço livre em disco.</translation>
    </message>
    <message>
        <source>书页处理失败，未生成扫描结果。%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Falha no processamento da página; não foi produzida nenhuma digitalização. %1
O original está guardado em: %2; clique em «Ajustar a área da página atual» para o processar manualmente.</translation>
    </message>
    <message>
        <source>检测到空白页，已跳过</source>
        <translation>Página em branco detetada e ignorada</translation>
    </message>
    <message>
        <source>书页处理未完成：%1
原图路径：%2</source>
        <translation>Processamento da página não concluído: %1
Original: %2</translation>
    </message>
    <message>
        <source>未检测到所选书页，已保留原图。请将所选侧书页移入画面，或重新选择自动取主页。</source>
        <translation>A página escolhida não foi encontrada; o original foi mantido. Coloque essa página na imagem ou volte a escolher Automático.</translation>
    </message>
    <message>
        <source>双页合并所需内存不足，已保留原图。请关闭其他程序后重试。</source>
        <translation>Memória insuficiente para unir a página dupla; o original foi mantido. Feche outros programas e tente novamente.</translation>
    </message>
    <message>
        <source>当前版本未启用书页范围修正功能</source>
        <translation>A correção da área da página não está disponível nesta versão</translation>
    </message>
    <message>
        <source>正在识别书页范围…</source>
        <translation>A detetar a área da página…</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Falha ao guardar: %1</translation>
    </message>
    <message>
        <source>未检测到所选书页，请调整位置或重新选择自动取主页。</source>
        <translation>A página escolhida não foi encontrada; ajuste a posição ou volte a escolher Automático.</translation>
    </message>
    <message>
        <source>无法打开书籍照片：%1</source>
        <translation>Não é possível abrir a fotografia do livro: %1</translation>
    </message>
    <message>
        <source>已载入保存的页边和处理参数，可调整后重新生成。</source>
        <translation>As margens e as definições guardadas foram carregadas; ajuste-as e processe novamente.</translation>
    </message>
    <message>
        <source>已取消，原图未修改</source>
        <translation>Cancelado; o original não foi alterado</translation>
    </message>
    <message>
        <source>请检查页边与书脊附近的内容。</source>
        <translation>Verifique as margens da página e o conteúdo junto à lombada.</translation>
    </message>
    <message>
        <source>本页需要复核：%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>Esta página precisa de revisão: %1
O original está guardado em: %2; clique em «Ajustar a área da página atual» para a corrigir à mão.</translation>
    </message>
</context>
<context>
    <name>CacheItemWidget</name>
    <message>
        <source>左旋</source>
        <translation>Rodar para a esquerda</translation>
    </message>
    <message>
        <source>右旋</source>
        <translation>Rodar para a direita</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Mover para cima</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Mover para baixo</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Eliminar</translation>
    </message>
</context>
<context>
    <name>CacheListWidget</name>
    <message>
        <source>删除</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>确定删除此缓存图片？</source>
        <translation>Eliminar esta imagem em cache?</translation>
    </message>
</context>
<context>
    <name>CameraPropertiesDialog</name>
    <message>
        <source>亮度</source>
        <translation>Brilho</translation>
    </message>
    <message>
        <source>对比度</source>
        <translation>Contraste</translation>
    </message>
    <message>
        <source>饱和度</source>
        <translation>Saturação</translation>
    </message>
    <message>
        <source>锐度</source>
        <translation>Nitidez</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>Ganho</translation>
    </message>
    <message>
        <source>伽马</source>
        <translation>Gama</translation>
    </message>
    <message>
        <source>色调</source>
        <translation>Matiz</translation>
    </message>
    <message>
        <source>白平衡模式</source>
        <translation>Modo de equilíbrio de brancos</translation>
    </message>
    <message>
        <source>自动白平衡</source>
        <translation>Equilíbrio de brancos automático</translation>
    </message>
    <message>
        <source>手动白平衡</source>
        <translation>Equilíbrio de brancos manual</translation>
    </message>
    <message>
        <source>色温</source>
        <translation>Temperatura de cor</translation>
    </message>
    <message>
        <source>LED 亮度</source>
        <translation>Brilho do LED</translation>
    </message>
    <message>
        <source>曝光模式</source>
        <translation>Modo de exposição</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automático</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>曝光时间</source>
        <translation>Tempo de exposição</translation>
    </message>
    <message>
        <source>对焦模式</source>
        <translation>Modo de focagem</translation>
    </message>
    <message>
        <source>自动对焦 (AF)</source>
        <translation>Focagem automática (AF)</translation>
    </message>
    <message>
        <source>手动对焦 (MF)</source>
        <translation>Focagem manual (MF)</translation>
    </message>
    <message>
        <source>对焦距离</source>
        <translation>Distância de focagem</translation>
    </message>
    <message>
        <source>背光补偿</source>
        <translation>Compensação de contraluz</translation>
    </message>
    <message>
        <source>电源频率</source>
        <translation>Frequência da rede elétrica</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Desligado</translation>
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
        <translation>Íris</translation>
    </message>
    <message>
        <source>水平转动</source>
        <translation>Panorâmica</translation>
    </message>
    <message>
        <source>俯仰</source>
        <translation>Inclinação</translation>
    </message>
    <message>
        <source>翻滚</source>
        <translation>Rotação</translation>
    </message>
    <message>
        <source>色彩</source>
        <translation>Cor</translation>
    </message>
    <message>
        <source>高级</source>
        <translation>Avançado</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Dispositivo</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>Propriedades</translation>
    </message>
    <message>
        <source>相机属性</source>
        <translation>Propriedades da câmara</translation>
    </message>
    <message>
        <source>设备已断开，无法继续调节属性</source>
        <translation>O dispositivo foi desligado; já não é possível ajustar as suas propriedades</translation>
    </message>
    <message>
        <source>此设备不支持对焦距离调节</source>
        <translation>Este dispositivo não permite ajustar a distância de focagem</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Repor predefinições</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关</source>
        <translation>Não</translation>
    </message>
    <message>
        <source>开</source>
        <translation>Sim</translation>
    </message>
    <message>
        <source>电量</source>
        <translation>Bateria</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>Entendido</translation>
    </message>
    <message>
        <source>恢复默认失败，请重试</source>
        <translation>Falha ao repor as predefinições; tente novamente</translation>
    </message>
    <message>
        <source>部分设备属性读取失败</source>
        <translation>Não foi possível ler algumas propriedades do dispositivo</translation>
    </message>
    <message>
        <source>无法读取设备属性</source>
        <translation>Não é possível ler as propriedades do dispositivo</translation>
    </message>
</context>
<context>
    <name>CameraService</name>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>O acesso à câmara não está permitido. Permita-o nas definições, em «Permissões do sistema»</translation>
    </message>
</context>
<context>
    <name>CaptureProcessor</name>
    <message>
        <source>输入图像为空</source>
        <translation>A imagem de entrada está vazia</translation>
    </message>
    <message>
        <source>开始处理...</source>
        <translation>A iniciar o processamento...</translation>
    </message>
    <message>
        <source>裁剪处理...</source>
        <translation>A recortar...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>As margens do recorte não podem ser corrigidas com segurança. Ajuste a área de recorte e tente novamente.</translation>
    </message>
    <message>
        <source>应用效果...</source>
        <translation>A aplicar o efeito...</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>O efeito de imagem falhou. Verifique os ficheiros de modelo e tente novamente.</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Concluído</translation>
    </message>
    <message>
        <source>文字太淡，无法清晰转为黑白，本页已改为灰度。</source>
        <translation>O texto é demasiado ténue para preto e branco; esta página foi mantida em tons de cinzento.</translation>
    </message>
    <message>
        <source>未找到页面边缘，已保存整个画面。</source>
        <translation>Não foi encontrada a margem da página; foi guardada a imagem inteira.</translation>
    </message>
    <message>
        <source>找到的轮廓不像一页纸，已保存整个画面。</source>
        <translation>O contorno encontrado não parece uma página; foi guardada a imagem inteira.</translation>
    </message>
</context>
<context>
    <name>CheckableComboBox</name>
    <message>
        <source>搜索...</source>
        <translation>Pesquisar...</translation>
    </message>
    <message>
        <source>请选择语言</source>
        <translation>Selecione os idiomas</translation>
    </message>
    <message>
        <source>已选 %1 种语言</source>
        <translation>%1 idiomas selecionados</translation>
    </message>
</context>
<context>
    <name>DiagnosticsPanel</name>
    <message>
        <source>摄像头</source>
        <translation>Câmara</translation>
    </message>
    <message>
        <source>输入监控</source>
        <translation>Monitorização de entrada</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Microfone</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>A pedir permissão…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Permitido</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Ainda não pedido</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Não permitido</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Restringido pelo sistema ou pela organização</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Gerido pelo sistema</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Indeterminado</translation>
    </message>
    <message>
        <source>受支持</source>
        <translation>Suportado</translation>
    </message>
    <message>
        <source>已检测，无法读取 VID/PID</source>
        <translation>Detetado, VID/PID ilegível</translation>
    </message>
    <message>
        <source>其他视频设备</source>
        <translation>Outro dispositivo de vídeo</translation>
    </message>
    <message>
        <source>USB（已确认）</source>
        <translation>USB (confirmado)</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Outro</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Desconhecido</translation>
    </message>
    <message>
        <source>应用：%1</source>
        <translation>Aplicação: %1</translation>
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
        <translation>Arquitetura: %1</translation>
    </message>
    <message>
        <source>FOLICA：%1</source>
        <translation>FOLICA: %1</translation>
    </message>
    <message>
        <source>%1权限：%2</source>
        <translation>Permissão de %1: %2</translation>
    </message>
    <message>
        <source>未检测到连接设备</source>
        <translation>Nenhum dispositivo ligado detetado</translation>
    </message>
    <message>
        <source>显示 %1 个，共 %2 个</source>
        <translation>A mostrar %1 de %2</translation>
    </message>
    <message>
        <source>共 %1 个</source>
        <translation>%1 no total</translation>
    </message>
    <message>
        <source>设备枚举尚未完成</source>
        <translation>A enumeração de dispositivos ainda não terminou</translation>
    </message>
    <message>
        <source>诊断接口不可用</source>
        <translation>A interface de diagnóstico não está disponível</translation>
    </message>
    <message>
        <source>设备诊断不可用，错误码：%1</source>
        <translation>Diagnóstico de dispositivos indisponível, código de erro: %1</translation>
    </message>
    <message>
        <source>未命名设备</source>
        <translation>Dispositivo sem nome</translation>
    </message>
    <message>
        <source>不可用</source>
        <translation>Indisponível</translation>
    </message>
    <message>
        <source>设备 ID 已截断</source>
        <translation>ID do dispositivo truncado</translation>
    </message>
    <message>
        <source>SDK 支持（不代表一定可打开）</source>
        <translation>Suportado pelo SDK (pode não abrir)</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Diagnóstico de dispositivos</translation>
    </message>
    <message>
        <source>用于检查当前系统环境和已连接的视频设备。设备接入或移除后会自动更新。</source>
        <translation>Verifica o ambiente do sistema e os dispositivos de vídeo ligados. Atualiza-se quando são ligados ou removidos dispositivos.</translation>
    </message>
    <message>
        <source>系统摘要</source>
        <translation>Resumo do sistema</translation>
    </message>
    <message>
        <source>本机连接设备</source>
        <translation>Dispositivos ligados a este computador</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>Dispositivo</translation>
    </message>
    <message>
        <source>识别结果</source>
        <translation>Resultado</translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation>Ligação</translation>
    </message>
    <message>
        <source>复制设备信息</source>
        <translation>Copiar informações do dispositivo</translation>
    </message>
    <message>
        <source>导出诊断包</source>
        <translation>Exportar pacote de diagnóstico</translation>
    </message>
    <message>
        <source>设备信息已复制</source>
        <translation>Informações do dispositivo copiadas</translation>
    </message>
    <message>
        <source>ZIP 文件 (*.zip)</source>
        <translation>Ficheiros ZIP (*.zip)</translation>
    </message>
    <message>
        <source>正在导出诊断包…</source>
        <translation>A exportar o pacote de diagnóstico…</translation>
    </message>
    <message>
        <source>已导出至：
%1</source>
        <translation>Exportado para:
%1</translation>
    </message>
</context>
<context>
    <name>DiagnosticsService</name>
    <message>
        <source>无法创建诊断临时目录</source>
        <translation>Não é possível criar a pasta temporária de diagnóstico</translation>
    </message>
    <message>
        <source>无法写入诊断摘要</source>
        <translation>Não é possível escrever o resumo de diagnóstico</translation>
    </message>
    <message>
        <source>无法复制诊断日志</source>
        <translation>Não é possível copiar os registos de diagnóstico</translation>
    </message>
    <message>
        <source>无法复制崩溃文件</source>
        <translation>Não é possível copiar os ficheiros de falhas</translation>
    </message>
    <message>
        <source>无法生成诊断压缩包</source>
        <translation>Não é possível criar o arquivo de diagnóstico</translation>
    </message>
    <message>
        <source>无法写入目标文件</source>
        <translation>Não é possível escrever o ficheiro de destino</translation>
    </message>
    <message>
        <source>无法保存诊断压缩包</source>
        <translation>Não é possível guardar o arquivo de diagnóstico</translation>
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
        <translation>Digitalização de documentos: recorte automático, várias páginas e documentos de identificação</translation>
    </message>
</context>
<context>
    <name>DocumentSettingsPanel</name>
    <message>
        <source>导出</source>
        <translation>Exportar</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Introduza um prefixo</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Digitalizar</translation>
    </message>
</context>
<context>
    <name>FocusPopup</name>
    <message>
        <source>自动对焦</source>
        <translation>Focagem automática</translation>
    </message>
    <message>
        <source>手动对焦</source>
        <translation>Focagem manual</translation>
    </message>
    <message>
        <source>近</source>
        <translation>Perto</translation>
    </message>
    <message>
        <source>远</source>
        <translation>Longe</translation>
    </message>
</context>
<context>
    <name>GuideDialog</name>
    <message>
        <source>下一个</source>
        <translation>Seguinte</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>Ignorar</translation>
    </message>
</context>
<context>
    <name>ImageProcessingService</name>
    <message>
        <source>正在旋转图像...</source>
        <translation>A rodar a imagem...</translation>
    </message>
    <message>
        <source>图像转换失败</source>
        <translation>Falha na conversão da imagem</translation>
    </message>
    <message>
        <source>旋转完成</source>
        <translation>Rotação concluída</translation>
    </message>
    <message>
        <source>正在缩放图像...</source>
        <translation>A redimensionar a imagem...</translation>
    </message>
    <message>
        <source>缩放完成</source>
        <translation>Redimensionamento concluído</translation>
    </message>
    <message>
        <source>检测完成</source>
        <translation>Deteção concluída</translation>
    </message>
    <message>
        <source>正在检测文档边缘...</source>
        <translation>A detetar as margens do documento...</translation>
    </message>
    <message>
        <source>正在检测多个区域...</source>
        <translation>A detetar várias regiões...</translation>
    </message>
    <message>
        <source>正在裁剪图像...</source>
        <translation>A recortar a imagem...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>As margens do recorte não podem ser corrigidas com segurança. Ajuste a área de recorte e tente novamente.</translation>
    </message>
    <message>
        <source>裁剪完成</source>
        <translation>Recorte concluído</translation>
    </message>
    <message>
        <source>正在转换灰度...</source>
        <translation>A converter para tons de cinzento...</translation>
    </message>
    <message>
        <source>灰度转换完成</source>
        <translation>Conversão para tons de cinzento concluída</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>O efeito de imagem falhou. Verifique os ficheiros de modelo e tente novamente.</translation>
    </message>
    <message>
        <source>正在添加水印...</source>
        <translation>A adicionar a marca de água...</translation>
    </message>
    <message>
        <source>水印添加完成</source>
        <translation>Marca de água adicionada</translation>
    </message>
    <message>
        <source>输入图像为空</source>
        <translation>A imagem de entrada está vazia</translation>
    </message>
    <message>
        <source>正在旋转...</source>
        <translation>A rodar...</translation>
    </message>
    <message>
        <source>正在裁剪...</source>
        <translation>A recortar...</translation>
    </message>
    <message>
        <source>正在自动裁剪...</source>
        <translation>A recortar automaticamente...</translation>
    </message>
    <message>
        <source>正在应用效果...</source>
        <translation>A aplicar o efeito...</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>Concluído</translation>
    </message>
    <message>
        <source>无效的图像或路径</source>
        <translation>Imagem ou caminho inválido</translation>
    </message>
    <message>
        <source>正在保存图像...</source>
        <translation>A guardar a imagem...</translation>
    </message>
    <message>
        <source>保存失败，错误码: %1</source>
        <translation>Falha ao guardar, código de erro: %1</translation>
    </message>
    <message>
        <source>保存完成</source>
        <translation>Guardado</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择保存路径</source>
        <translation>Escolher a pasta de destino</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Não é possível criar a pasta: %1</translation>
    </message>
    <message>
        <source>没有可以打开此文件的程序：%1</source>
        <translation>Nenhum programa consegue abrir este ficheiro: %1</translation>
    </message>
    <message>
        <source>没有可以打开文件夹的程序：%1</source>
        <translation>Nenhum programa consegue abrir a pasta: %1</translation>
    </message>
    <message>
        <source>正在导出：等待导出完成，还是取消导出并退出？</source>
        <translation>Está a decorrer uma exportação: aguardar que termine ou cancelá-la e sair?</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>Aguardar</translation>
    </message>
    <message>
        <source>取消并退出</source>
        <translation>Cancelar e sair</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Ajuda</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Definições</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>Procurar atualizações</translation>
    </message>
    <message>
        <source>偏好设置</source>
        <translation>Preferências</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>Tema</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Claro</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>Escuro</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Exportar</translation>
    </message>
    <message>
        <source>日志与诊断</source>
        <translation>Registos e diagnóstico</translation>
    </message>
    <message>
        <source>在线帮助</source>
        <translation>Ajuda online</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Fotografia</translation>
    </message>
    <message>
        <source>文档</source>
        <translation>Documento</translation>
    </message>
    <message>
        <source>条码</source>
        <translation>Código de barras</translation>
    </message>
    <message>
        <source>展台</source>
        <translation>Quadro branco</translation>
    </message>
    <message>
        <source>书籍</source>
        <translation>Livro</translation>
    </message>
    <message>
        <source>设备选择</source>
        <translation>Dispositivo</translation>
    </message>
    <message>
        <source>WiFi 设备</source>
        <translation>Dispositivos Wi-Fi</translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>Resolução</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Escolher</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>Procurar</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Digitalização de livros</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Desconhecido</translation>
    </message>
    <message>
        <source>%1模块设置
(开发中...)</source>
        <translation>Definições do módulo %1
(em desenvolvimento...)</translation>
    </message>
    <message>
        <source>删除选中</source>
        <translation>Eliminar selecionados</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Selecionar tudo</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>确定删除选中的缓存图片？</source>
        <translation>Eliminar as imagens em cache selecionadas?</translation>
    </message>
    <message>
        <source>取消全选</source>
        <translation>Desmarcar tudo</translation>
    </message>
    <message>
        <source>退出全屏</source>
        <translation>Sair do ecrã inteiro</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>Ecrã inteiro</translation>
    </message>
    <message>
        <source>水印</source>
        <translation>Marca de água</translation>
    </message>
    <message>
        <source>对焦</source>
        <translation>Focagem</translation>
    </message>
    <message>
        <source>左旋转</source>
        <translation>Rodar para a esquerda</translation>
    </message>
    <message>
        <source>右旋转</source>
        <translation>Rodar para a direita</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Reduzir</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Ampliar</translation>
    </message>
    <message>
        <source>1:1 显示</source>
        <translation>Tamanho real</translation>
    </message>
    <message>
        <source>冻结</source>
        <translation>Congelar</translation>
    </message>
    <message>
        <source>画笔大小</source>
        <translation>Tamanho do pincel</translation>
    </message>
    <message>
        <source>颜色选择</source>
        <translation>Cor</translation>
    </message>
    <message>
        <source>选择颜色</source>
        <translation>Escolher cor</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Mover</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Retângulo</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Linha</translation>
    </message>
    <message>
        <source>箭头</source>
        <translation>Seta</translation>
    </message>
    <message>
        <source>铅笔</source>
        <translation>Lápis</translation>
    </message>
    <message>
        <source>文本输入</source>
        <translation>Texto</translation>
    </message>
    <message>
        <source>橡皮擦</source>
        <translation>Borracha</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Limpar tudo</translation>
    </message>
    <message>
        <source>正在检测设备...
若长时间没有反应，请更换USB接口或重启设备</source>
        <translation>A detetar dispositivos...
Se nada acontecer durante muito tempo, experimente outra porta USB ou reinicie o dispositivo</translation>
    </message>
    <message>
        <source>未检测到设备
请连接高拍仪或检查USB连接</source>
        <translation>Nenhum dispositivo detetado
Ligue uma câmara de documentos ou verifique a ligação USB</translation>
    </message>
    <message>
        <source>设备已断开连接
请重新连接设备</source>
        <translation>O dispositivo foi desligado
Volte a ligá-lo</translation>
    </message>
    <message>
        <source>WiFi 设备已连接：%1</source>
        <translation>Dispositivo Wi-Fi ligado: %1</translation>
    </message>
    <message>
        <source>设备已连接：%1</source>
        <translation>Dispositivo ligado: %1</translation>
    </message>
    <message>
        <source>WiFi 设备已断开：%1</source>
        <translation>Dispositivo Wi-Fi desligado: %1</translation>
    </message>
    <message>
        <source>设备已断开：%1</source>
        <translation>Dispositivo desligado: %1</translation>
    </message>
    <message>
        <source>新手引导</source>
        <translation>Guia de introdução</translation>
    </message>
    <message>
        <source>拍摄文件保存成图片JPG、PNG或BMP格式</source>
        <translation>Tirar fotografias e guardá-las como imagens JPG, PNG ou BMP</translation>
    </message>
    <message>
        <source>扫描拍摄文档，保存成图片或文档PDF格式</source>
        <translation>Digitalizar documentos e guardá-los como imagens ou documentos PDF</translation>
    </message>
    <message>
        <source>条码识别，按设定选项保存成图片或导出条码内容</source>
        <translation>Reconhecer códigos de barras; guardar imagens ou exportar o seu conteúdo conforme as definições</translation>
    </message>
    <message>
        <source>实时查看预览，白板标注绘图，保存标注图片</source>
        <translation>Ver a imagem em direto, anotá-la como num quadro branco e guardar a imagem anotada</translation>
    </message>
    <message>
        <source>扫描书籍，按照设定选项保存成图片或文档</source>
        <translation>Digitalizar livros e guardá-los como imagens ou documentos conforme as definições</translation>
    </message>
    <message>
        <source>新手引导，打开新手引导提示</source>
        <translation>Guia de introdução: mostrar esta visita guiada pela janela</translation>
    </message>
    <message>
        <source>切换软件语言</source>
        <translation>Mudar o idioma da aplicação</translation>
    </message>
    <message>
        <source>配置软件，导出软件配置和日志</source>
        <translation>Configurar a aplicação, exportar as definições e os registos</translation>
    </message>
    <message>
        <source>选择主设备，切换设备分辨率，设置设备画面效果</source>
        <translation>Escolher a câmara, a resolução e as definições de imagem</translation>
    </message>
    <message>
        <source>选择对预览图像进行旋转、放大、缩小等工具</source>
        <translation>Rodar, ampliar ou reduzir a pré-visualização e mais</translation>
    </message>
    <message>
        <source>选择拍照模式、剪切模式、输出格式等操作</source>
        <translation>Escolher o modo de captura, o recorte, o formato de saída e mais</translation>
    </message>
    <message>
        <source>更新失败: %1</source>
        <translation>Falha na atualização: %1</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>A preparar a atualização...</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>Tem a versão mais recente</translation>
    </message>
    <message>
        <source>摄像头权限</source>
        <translation>Permissão da câmara</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Não foi possível executar a operação de permissões. Tente novamente mais tarde</translation>
    </message>
    <message>
        <source>正在等待摄像头授权…</source>
        <translation>A aguardar a permissão da câmara…</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>A câmara está restringida pelo sistema ou pela sua organização</translation>
    </message>
    <message>
        <source>需要摄像头权限才能预览和拍照</source>
        <translation>É necessária a permissão da câmara para pré-visualizar e capturar</translation>
    </message>
    <message>
        <source>允许摄像头访问</source>
        <translation>Permitir o acesso à câmara</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Abrir as definições do sistema</translation>
    </message>
    <message>
        <source>适应屏幕</source>
        <translation>Ajustar ao ecrã</translation>
    </message>
    <message>
        <source>删除选中项</source>
        <translation>Eliminar selecionados</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Mudar o nome</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>图像数据无效</source>
        <translation>Os dados da imagem são inválidos</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Erro</translation>
    </message>
    <message>
        <source>无法创建临时文件</source>
        <translation>Não é possível criar um ficheiro temporário</translation>
    </message>
    <message>
        <source>文件不存在，无法重命名</source>
        <translation>O ficheiro não existe e não é possível mudar o nome</translation>
    </message>
    <message>
        <source>重命名失败</source>
        <translation>Falha ao mudar o nome</translation>
    </message>
    <message>
        <source>同名文件已存在</source>
        <translation>Já existe um ficheiro com este nome</translation>
    </message>
    <message>
        <source>确认删除</source>
        <translation>Confirmar eliminação</translation>
    </message>
    <message>
        <source>确定要删除此图像吗？</source>
        <translation>Eliminar esta imagem?</translation>
    </message>
    <message>
        <source>确定要删除选中的图像吗？</source>
        <translation>Eliminar a imagem selecionada?</translation>
    </message>
    <message>
        <source>确定要删除选中的 %1 个图像吗？</source>
        <translation>Eliminar as %1 imagens selecionadas?</translation>
    </message>
    <message>
        <source>无法打开浏览器，请手动访问帮助页面：%1</source>
        <translation>Não foi possível abrir nenhum navegador. Visite a página de ajuda manualmente: %1</translation>
    </message>
    <message>
        <source>重命名失败：文件名过长，请缩短后重试</source>
        <translation>Falha ao mudar o nome: o nome é demasiado longo para o sistema de ficheiros; encurte-o e tente novamente</translation>
    </message>
    <message>
        <source>无法使用此文件夹保存：%1</source>
        <translation>Esta pasta não pode ser usada para gravar: %1</translation>
    </message>
</context>
<context>
    <name>ModuleSettings</name>
    <message>
        <source>单码扫描</source>
        <translation>Código único</translation>
    </message>
    <message>
        <source>多码扫描</source>
        <translation>Vários códigos</translation>
    </message>
    <message>
        <source>网址访问</source>
        <translation>Abrir endereço web</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (imagem)</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texto</translation>
    </message>
    <message>
        <source>Text+JPG</source>
        <translation>Texto+JPG</translation>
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
        <translation>Número de série</translation>
    </message>
    <message>
        <source>日期时间</source>
        <translation>Data e hora</translation>
    </message>
    <message>
        <source>无后缀</source>
        <translation>Sem sufixo</translation>
    </message>
    <message>
        <source>条码内容</source>
        <translation>Conteúdo do código</translation>
    </message>
    <message>
        <source>拍照模式</source>
        <translation>Modo de captura</translation>
    </message>
    <message>
        <source>拍照间隔</source>
        <translation>Intervalo de captura</translation>
    </message>
    <message>
        <source>扫码模式</source>
        <translation>Modo de leitura</translation>
    </message>
    <message>
        <source>裁剪选择</source>
        <translation>Recorte</translation>
    </message>
    <message>
        <source>输出效果</source>
        <translation>Efeito de saída</translation>
    </message>
    <message>
        <source>输出格式</source>
        <translation>Formato de saída</translation>
    </message>
    <message>
        <source>命名方式</source>
        <translation>Nomes</translation>
    </message>
    <message>
        <source>命名前缀</source>
        <translation>Prefixo do nome</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Digitalizar</translation>
    </message>
    <message>
        <source>扫描单页</source>
        <translation>Página única</translation>
    </message>
    <message>
        <source>扫描多页</source>
        <translation>Várias páginas</translation>
    </message>
    <message>
        <source>扫描证件</source>
        <translation>Documento de identificação</translation>
    </message>
    <message>
        <source>正反面(左右横拼)</source>
        <translation>Frente e verso (lado a lado)</translation>
    </message>
    <message>
        <source>正反面(上下竖拼)</source>
        <translation>Frente e verso (um sobre o outro)</translation>
    </message>
    <message>
        <source>Text(OCR)</source>
        <translation>Texto (OCR)</translation>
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
        <translation>Modo de digitalização</translation>
    </message>
    <message>
        <source>识别语言</source>
        <translation>Idiomas de reconhecimento</translation>
    </message>
    <message>
        <source>手动拍照</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>自动拍照</source>
        <translation>Automático</translation>
    </message>
    <message>
        <source>定时拍照</source>
        <translation>Temporizado</translation>
    </message>
    <message>
        <source>不裁剪</source>
        <translation>Sem recorte</translation>
    </message>
    <message>
        <source>自动裁剪</source>
        <translation>Recorte automático</translation>
    </message>
    <message>
        <source>自动裁剪(多图)</source>
        <translation>Recorte automático (vários)</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Personalizado</translation>
    </message>
    <message>
        <source>自定义(矩形)</source>
        <translation>Personalizado (retângulo)</translation>
    </message>
    <message>
        <source>原图</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>灰度</source>
        <translation>Tons de cinzento</translation>
    </message>
    <message>
        <source>黑白</source>
        <translation>Preto e branco</translation>
    </message>
    <message>
        <source>黑白（保留印章）</source>
        <translation>Preto e branco (manter carimbos)</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>Introduza um prefixo</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Iniciar</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Parar</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Fotografia</translation>
    </message>
    <message>
        <source>单页</source>
        <translation>Página única</translation>
    </message>
    <message>
        <source>双页左翻</source>
        <translation>Página dupla, da esquerda para a direita</translation>
    </message>
    <message>
        <source>双页右翻</source>
        <translation>Página dupla, da direita para a esquerda</translation>
    </message>
    <message>
        <source>双页合并</source>
        <translation>Página dupla unida</translation>
    </message>
    <message>
        <source>自动取主页</source>
        <translation>Automático</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>Página esquerda</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>Página direita</translation>
    </message>
    <message>
        <source>精细</source>
        <translation>Fina</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>分页模式</source>
        <translation>Modo de página</translation>
    </message>
    <message>
        <source>单页取页</source>
        <translation>Página a captar</translation>
    </message>
    <message>
        <source>黑白质量</source>
        <translation>Qualidade a preto e branco</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>Parar a gravação</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>Iniciar a gravação</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>A câmara não está inicializada</translation>
    </message>
    <message>
        <source>命名前缀过长：文件名将超出文件系统允许的长度</source>
        <translation>O prefixo do nome é demasiado longo: os nomes de ficheiro excederiam o que o sistema de ficheiros permite</translation>
    </message>
    <message>
        <source>英语</source>
        <translation>Inglês</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>Chinês simplificado</translation>
    </message>
    <message>
        <source>繁体中文</source>
        <translation>Chinês tradicional</translation>
    </message>
    <message>
        <source>日语</source>
        <translation>Japonês</translation>
    </message>
    <message>
        <source>韩语</source>
        <translation>Coreano</translation>
    </message>
    <message>
        <source>德语</source>
        <translation>Alemão</translation>
    </message>
    <message>
        <source>法语</source>
        <translation>Francês</translation>
    </message>
    <message>
        <source>西班牙语</source>
        <translation>Espanhol</translation>
    </message>
    <message>
        <source>意大利语</source>
        <translation>Italiano</translation>
    </message>
    <message>
        <source>葡萄牙语</source>
        <translation>Português</translation>
    </message>
    <message>
        <source>荷兰语</source>
        <translation>Neerlandês</translation>
    </message>
    <message>
        <source>波兰语</source>
        <translation>Polaco</translation>
    </message>
    <message>
        <source>瑞典语</source>
        <translation>Sueco</translation>
    </message>
    <message>
        <source>捷克语</source>
        <translation>Checo</translation>
    </message>
    <message>
        <source>罗马尼亚语</source>
        <translation>Romeno</translation>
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
        <translation>Desligado</translation>
    </message>
</context>
<context>
    <name>OcrProgressPanel</name>
    <message>
        <source>取消</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>正在取消文字识别…</source>
        <translation>A cancelar o reconhecimento de texto…</translation>
    </message>
    <message>
        <source>正在识别文字：第 %1 页，共 %2 页</source>
        <translation>A reconhecer texto: página %1 de %2</translation>
    </message>
</context>
<context>
    <name>OutputService</name>
    <message>
        <source>此页未丢失，已保存到文件夹：%1</source>
        <translation>A página não se perdeu: foi guardada na pasta %1</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>Não é possível criar a pasta: %1</translation>
    </message>
    <message>
        <source>图像为空，无法保存</source>
        <translation>A imagem está vazia e não pode ser guardada</translation>
    </message>
    <message>
        <source>保存路径为空</source>
        <translation>A pasta de destino está vazia</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>Falha ao guardar: %1</translation>
    </message>
    <message>
        <source>没有要保存的图像</source>
        <translation>Não há nenhuma imagem para guardar</translation>
    </message>
    <message>
        <source>没有要导出的图像</source>
        <translation>Não há nenhuma imagem para exportar</translation>
    </message>
    <message>
        <source>无法创建 PDF: %1</source>
        <translation>Não é possível criar o PDF: %1</translation>
    </message>
    <message>
        <source>Excel 导出失败: %1</source>
        <translation>Falha na exportação para Excel: %1</translation>
    </message>
    <message>
        <source>请先选择 OCR 识别语言</source>
        <translation>Selecione primeiro um idioma de OCR</translation>
    </message>
    <message>
        <source>未识别到有效文字</source>
        <translation>Nenhum texto reconhecido</translation>
    </message>
    <message>
        <source>输出文件为空</source>
        <translation>O ficheiro de saída está vazio</translation>
    </message>
    <message>
        <source>识别结果与所选 OCR 语言不一致</source>
        <translation>O texto reconhecido não corresponde ao idioma de OCR selecionado</translation>
    </message>
    <message>
        <source>生成的 Word/Excel 文件无效</source>
        <translation>O ficheiro Word/Excel escrito não é válido</translation>
    </message>
    <message>
        <source>无法读取输出文件</source>
        <translation>Não é possível ler o ficheiro de saída</translation>
    </message>
    <message>
        <source>导出结果未通过校验</source>
        <translation>O resultado exportado não passou na verificação</translation>
    </message>
    <message>
        <source>OCR 导出失败，请检查保存目录权限、磁盘空间及 OCR 是否可用</source>
        <translation>Falha na exportação OCR. Verifique as permissões da pasta de destino, o espaço livre em disco e se o OCR está disponível</translation>
    </message>
    <message>
        <source>OCR 失败：%1，未保存文件</source>
        <translation>Falha no OCR: %1; nenhum ficheiro foi guardado</translation>
    </message>
    <message>
        <source>OCR Word 失败：%1，未保存文件</source>
        <translation>Falha no OCR Word: %1; nenhum ficheiro foi guardado</translation>
    </message>
    <message>
        <source>文字识别已取消，未保存文件</source>
        <translation>O reconhecimento de texto foi cancelado; nenhum ficheiro foi guardado</translation>
    </message>
    <message>
        <source>OCR 导出失败：%1</source>
        <translation>A exportação OCR falhou: %1</translation>
    </message>
</context>
<context>
    <name>PhotoModule</name>
    <message>
        <source>拍照</source>
        <translation>Fotografia</translation>
    </message>
    <message>
        <source>快速拍照，支持倒计时和连续拍照</source>
        <translation>Fotografias rápidas com contagem decrescente e captura contínua</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>Introduza um prefixo</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsViewModel</name>
    <message>
        <source>选择保存路径</source>
        <translation>Escolher a pasta de destino</translation>
    </message>
</context>
<context>
    <name>PhotoViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>A câmara não está inicializada</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>Não é possível obter uma imagem</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Falha ao guardar a imagem</translation>
    </message>
    <message>
        <source>未生成有效图像</source>
        <translation>Não foi produzida nenhuma imagem válida</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>图片区域需要位于照片内，四角不能交叉，最多 64 个区域。</source>
        <translation>As áreas de imagem têm de estar dentro da fotografia, os cantos não se podem cruzar e pode haver no máximo 64.</translation>
    </message>
</context>
<context>
    <name>RecordingService</name>
    <message>
        <source>已在录制中</source>
        <translation>Já está a gravar</translation>
    </message>
    <message>
        <source>无效的视频分辨率: %1x%2</source>
        <translation>Resolução de vídeo inválida: %1x%2</translation>
    </message>
    <message>
        <source>创建录制器失败</source>
        <translation>Falha ao criar o gravador</translation>
    </message>
    <message>
        <source>启动录制失败</source>
        <translation>Falha ao iniciar a gravação</translation>
    </message>
</context>
<context>
    <name>ScanPedalInput</name>
    <message>
        <source>保存失败，请重试。</source>
        <translation>Falha ao guardar; tente novamente.</translation>
    </message>
    <message>
        <source>请只踩踏一个按键，不要同时按其他键。</source>
        <translation>Pise apenas uma tecla; não prima outras teclas ao mesmo tempo.</translation>
    </message>
    <message>
        <source>请前往设置→系统权限，允许脚踏板的输入监控权限后返回重试。</source>
        <translation>Vá a Definições → Permissões do sistema, permita a monitorização de entrada para o pedal e tente novamente.</translation>
    </message>
</context>
<context>
    <name>ScanPedalSettingsPage</name>
    <message>
        <source>踩下</source>
        <translation>Pisar</translation>
    </message>
    <message>
        <source>松开</source>
        <translation>Soltar</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Pedal</translation>
    </message>
    <message>
        <source>绑定设备后，踩踏即可扫描。</source>
        <translation>Com um dispositivo associado, basta pisar o pedal para digitalizar.</translation>
    </message>
    <message>
        <source>设备绑定</source>
        <translation>Associação do dispositivo</translation>
    </message>
    <message>
        <source>启用脚踏板</source>
        <translation>Ativar o pedal</translation>
    </message>
    <message>
        <source>学习后，踩踏一次触发当前模块扫描。仅在主窗口位于前台且未处理图片时生效。</source>
        <translation>Após a aprendizagem, uma pisada digitaliza no módulo atual. Apenas quando a janela principal está em primeiro plano e nenhuma imagem está a ser processada.</translation>
    </message>
    <message>
        <source>
读取输入设备需要所在用户属于 input 组（加入后需重新登录），使用普通用户权限监听，不独占设备。请只绑定专用键盘式 HID 脚踏板；程序前台时识别踏板并过滤对应按键，后台时释放监听，踏板可能像键盘一样输入按键。普通键盘不要作为脚踏板绑定。</source>
        <translation>
Para ler dispositivos de entrada, o utilizador tem de pertencer ao grupo input (inicie sessão de novo depois de aderir). A escuta usa permissões normais de utilizador e não monopoliza o dispositivo. Associe apenas um pedal HID dedicado do tipo teclado: com o programa em primeiro plano o pedal é reconhecido e a sua tecla filtrada; em segundo plano a escuta termina e o pedal pode escrever teclas como um teclado. Não associe um teclado comum como pedal.</translation>
    </message>
    <message>
        <source>前往系统权限</source>
        <translation>Abrir permissões do sistema</translation>
    </message>
    <message>
        <source>已绑定设备</source>
        <translation>Dispositivo associado</translation>
    </message>
    <message>
        <source>触发按键</source>
        <translation>Tecla de ativação</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>Estado</translation>
    </message>
    <message>
        <source>此平台暂不支持脚踏板绑定</source>
        <translation>A associação do pedal não é suportada nesta plataforma</translation>
    </message>
    <message>
        <source>输入监听不可用，请重启程序后重试</source>
        <translation>A escuta de entrada não está disponível; reinicie o programa e tente novamente</translation>
    </message>
    <message>
        <source>未绑定</source>
        <translation>Não associado</translation>
    </message>
    <message>
        <source>未连接，请插入设备；更换接口后可能需要重新学习</source>
        <translation>Não ligado: ligue o dispositivo; após mudar de porta pode ser necessário aprender de novo</translation>
    </message>
    <message>
        <source>设备身份不唯一，请重新学习</source>
        <translation>A identidade do dispositivo não é única; aprenda de novo</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Ligado</translation>
    </message>
    <message>
        <source>已停用</source>
        <translation>Desativado</translation>
    </message>
    <message>
        <source>请允许输入监控，然后返回重试</source>
        <translation>Permita a monitorização de entrada e tente novamente</translation>
    </message>
    <message>
        <source>请先松开脚踏板，再踩踏扫描</source>
        <translation>Solte primeiro o pedal e depois pise-o para digitalizar</translation>
    </message>
    <message>
        <source>重新学习</source>
        <translation>Aprender de novo</translation>
    </message>
    <message>
        <source>开始学习</source>
        <translation>Iniciar aprendizagem</translation>
    </message>
    <message>
        <source>解除绑定</source>
        <translation>Desassociar</translation>
    </message>
    <message>
        <source>学习脚踏板</source>
        <translation>Aprender o pedal</translation>
    </message>
    <message>
        <source>请踩下并松开脚踏板一次。学习期间不会扫描。</source>
        <translation>Pise e solte o pedal uma vez. Nada é digitalizado durante a aprendizagem.</translation>
    </message>
    <message>
        <source>踩下、松开、确认</source>
        <translation>Pisar, soltar, confirmar</translation>
    </message>
    <message>
        <source>等待踩踏</source>
        <translation>A aguardar uma pisada</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>使用此绑定</source>
        <translation>Usar esta associação</translation>
    </message>
    <message>
        <source>已识别</source>
        <translation>Reconhecido</translation>
    </message>
    <message>
        <source>设备：%1
按键：%2
请确认这是你的脚踏板。</source>
        <translation>Dispositivo: %1
Tecla: %2
Confirme que este é o seu pedal.</translation>
    </message>
    <message>
        <source>设备已断开，请重新踩踏。</source>
        <translation>O dispositivo foi desligado; pise novamente.</translation>
    </message>
    <message>
        <source>学习超时，原绑定未更改，请重试。</source>
        <translation>O tempo de aprendizagem esgotou-se; a associação não foi alterada. Tente novamente.</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>标准压缩</source>
        <translation>Compressão normal</translation>
    </message>
    <message>
        <source>低压缩率</source>
        <translation>Compressão baixa</translation>
    </message>
    <message>
        <source>高压缩率</source>
        <translation>Compressão alta</translation>
    </message>
    <message>
        <source>保存未经裁剪、展平的拍摄原图，便于重新调整，会占用额外磁盘空间。此设置对后续扫描生效。关闭后，成功保存结果的原图将在下次扫描或退出时清理；失败、取消或尚未完整导出时仍保留。清理后无法重新调整历史书页。</source>
        <translation>Guarda as capturas originais sem recorte nem aplanamento para as poder ajustar de novo; ocupa espaço adicional em disco. Aplica-se às digitalizações seguintes. Se estiver desligado, os originais dos resultados guardados com êxito são removidos na digitalização seguinte ou ao sair; os que falharam, foram cancelados ou não foram totalmente exportados são mantidos. Os originais removidos não podem voltar a ser ajustados.</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Definições</translation>
    </message>
    <message>
        <source>图像</source>
        <translation>Imagem</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>Pedal</translation>
    </message>
    <message>
        <source>系统权限</source>
        <translation>Permissões do sistema</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>Diagnóstico de dispositivos</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>图像压缩选项</source>
        <translation>Compressão de imagens</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>Digitalização de livros</translation>
    </message>
    <message>
        <source>JPG(图像)</source>
        <translation>JPG (imagem)</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF (imagem)</translation>
    </message>
    <message>
        <source>保留书扫原图</source>
        <translation>Manter os originais da digitalização de livros</translation>
    </message>
    <message>
        <source>保留拍摄原图，便于重新处理，会占用额外磁盘空间。</source>
        <translation>Manter as capturas originais para reprocessamento; ocupa espaço adicional em disco.</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>Repor predefinições</translation>
    </message>
</context>
<context>
    <name>SharedCameraViewModel</name>
    <message>
        <source>等待授权的设备已断开</source>
        <translation>O dispositivo que aguardava permissão foi desligado</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>A câmara está restringida pelo sistema ou pela sua organização</translation>
    </message>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>O acesso à câmara não está permitido. Permita-o nas definições, em «Permissões do sistema»</translation>
    </message>
    <message>
        <source>摄像头没有画面，未保存。请检查摄像头的连接，或重新插拔摄像头。</source>
        <translation>A câmara não mostra imagem; nada foi guardado. Verifique a ligação da câmara, ou desligue-a e volte a ligá-la.</translation>
    </message>
</context>
<context>
    <name>SharedPreviewWidget</name>
    <message>
        <source>正在处理...</source>
        <translation>A processar...</translation>
    </message>
</context>
<context>
    <name>SystemPermissionPanel</name>
    <message>
        <source>摄像头</source>
        <translation>Câmara</translation>
    </message>
    <message>
        <source>用于实时预览、拍照和录像</source>
        <translation>Para pré-visualização em direto, fotografias e gravação</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>Microfone</translation>
    </message>
    <message>
        <source>仅在录制声音时使用</source>
        <translation>Usado apenas ao gravar som</translation>
    </message>
    <message>
        <source>输入监控（脚踏板）</source>
        <translation>Monitorização de entrada (pedal)</translation>
    </message>
    <message>
        <source>用于学习脚踏板和踩踏扫描。读取输入设备需要当前用户属于 input 组；加入后需重新登录。</source>
        <translation>Para aprender o pedal e digitalizar com ele. Para ler dispositivos de entrada, o utilizador atual tem de pertencer ao grupo input; inicie sessão de novo depois de aderir.</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>A pedir permissão…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>Permitido</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>Ainda não pedido</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>Não permitido</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>Restringido pelo sistema ou pela organização</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>Gerido pelo sistema</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>Indeterminado</translation>
    </message>
    <message>
        <source>请求访问</source>
        <translation>Pedir acesso</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>Abrir as definições do sistema</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>Não foi possível executar a operação de permissões. Tente novamente mais tarde</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>软件更新</source>
        <translation>Atualização de software</translation>
    </message>
    <message>
        <source>正在检查更新...</source>
        <translation>A procurar atualizações...</translation>
    </message>
    <message>
        <source>稍后</source>
        <translation>Mais tarde</translation>
    </message>
    <message>
        <source>立即更新</source>
        <translation>Atualizar agora</translation>
    </message>
    <message>
        <source>当前版本: v%1</source>
        <translation>Versão atual: v%1</translation>
    </message>
    <message>
        <source>取消更新</source>
        <translation>Cancelar atualização</translation>
    </message>
    <message>
        <source>发现新版本: v%1</source>
        <translation>Nova versão encontrada: v%1</translation>
    </message>
    <message>
        <source>可以更新到新版本</source>
        <translation>Está disponível uma nova versão</translation>
    </message>
    <message>
        <source>正在下载...</source>
        <translation>A transferir...</translation>
    </message>
    <message>
        <source>正在下载... (%1 MB)</source>
        <translation>A transferir... (%1 MB)</translation>
    </message>
    <message>
        <source>正在下载... %1%</source>
        <translation>A transferir... %1%</translation>
    </message>
    <message>
        <source>更新已就绪，请重启应用</source>
        <translation>A atualização está pronta; reinicie a aplicação</translation>
    </message>
    <message>
        <source>已取消更新</source>
        <translation>Atualização cancelada</translation>
    </message>
    <message>
        <source>更新中...</source>
        <translation>A atualizar...</translation>
    </message>
    <message>
        <source>正在应用更新...</source>
        <translation>A aplicar a atualização...</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>A preparar a atualização...</translation>
    </message>
</context>
<context>
    <name>Varnel::UpdateService</name>
    <message>
        <source>准备更新失败</source>
        <translation>Falha ao preparar a atualização</translation>
    </message>
    <message>
        <source>Failed to launch update helper with admin privileges</source>
        <translation>Não foi possível iniciar o assistente de atualização com privilégios de administrador</translation>
    </message>
</context>
<context>
    <name>WatermarkPopup</name>
    <message>
        <source>内容</source>
        <translation>Conteúdo</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>Tipo de letra</translation>
    </message>
    <message>
        <source>字号</source>
        <translation>Tamanho</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>Cor</translation>
    </message>
    <message>
        <source>透明度</source>
        <translation>Opacidade</translation>
    </message>
    <message>
        <source>样式</source>
        <translation>Estilo</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Posição</translation>
    </message>
    <message>
        <source>不透明</source>
        <translation>Opaco</translation>
    </message>
    <message>
        <source>半透明</source>
        <translation>Semitransparente</translation>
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
        <translation>O conteúdo preenche a página inteira</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上左边对齐</source>
        <translation>Em cima à esquerda</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上居中对齐</source>
        <translation>Em cima ao centro</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上右边对齐</source>
        <translation>Em cima à direita</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上左边对齐</source>
        <translation>Ao meio à esquerda</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上居中对齐</source>
        <translation>Centro</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上右边对齐</source>
        <translation>Ao meio à direita</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上左边对齐</source>
        <translation>Em baixo à esquerda</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上居中对齐</source>
        <translation>Em baixo ao centro</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上右边对齐</source>
        <translation>Em baixo à direita</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Imagem</translation>
    </message>
    <message>
        <source>选择图片水印</source>
        <translation>Escolher uma imagem de marca de água</translation>
    </message>
    <message>
        <source>无水印</source>
        <translation>Sem marca de água</translation>
    </message>
    <message>
        <source>添加水印</source>
        <translation>Adicionar marca de água</translation>
    </message>
    <message>
        <source>图片文件 (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>Ficheiros de imagem (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
</context>
<context>
    <name>WhiteboardModule</name>
    <message>
        <source>展台</source>
        <translation>Quadro branco</translation>
    </message>
    <message>
        <source>实时展示画面，支持批注和录制</source>
        <translation>Imagem em direto com anotações e gravação</translation>
    </message>
</context>
<context>
    <name>WhiteboardViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>A câmara não está inicializada</translation>
    </message>
    <message>
        <source>视图未初始化</source>
        <translation>A vista não está inicializada</translation>
    </message>
    <message>
        <source>无法获取当前帧</source>
        <translation>Não é possível obter a imagem atual</translation>
    </message>
    <message>
        <source>截图合成失败</source>
        <translation>Falha ao compor a captura de ecrã</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>Falha ao guardar a imagem</translation>
    </message>
</context>
<context>
    <name>WifiDeviceDialog</name>
    <message>
        <source>WiFi 设备管理</source>
        <translation>Dispositivos Wi-Fi</translation>
    </message>
    <message>
        <source>搜索设备（路由器模式）</source>
        <translation>Procurar dispositivos (modo router)</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Procurar</translation>
    </message>
    <message>
        <source>添加选中</source>
        <translation>Adicionar selecionados</translation>
    </message>
    <message>
        <source>手动添加</source>
        <translation>Adicionar manualmente</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Adicionar</translation>
    </message>
    <message>
        <source>最近使用（点击填入，右键删除）</source>
        <translation>Usados recentemente (clique para preencher, clique direito para eliminar)</translation>
    </message>
    <message>
        <source>STA 配置</source>
        <translation>Definições STA</translation>
    </message>
    <message>
        <source>显示密码</source>
        <translation>Mostrar palavra-passe</translation>
    </message>
    <message>
        <source>可选，留空自动</source>
        <translation>Opcional; vazio para automático</translation>
    </message>
    <message>
        <source>密码:</source>
        <translation>Palavra-passe:</translation>
    </message>
    <message>
        <source>静态IP:</source>
        <translation>IP estático:</translation>
    </message>
    <message>
        <source>启用 STA</source>
        <translation>Ativar STA</translation>
    </message>
    <message>
        <source>将设备连接至上方路由器 WiFi（STA 模式）</source>
        <translation>Ligar o dispositivo ao Wi-Fi do router acima (modo STA)</translation>
    </message>
    <message>
        <source>恢复 AP 模式</source>
        <translation>Repor o modo AP</translation>
    </message>
    <message>
        <source>清除设备 STA 配置，恢复设备热点（AP）模式</source>
        <translation>Apagar as definições STA do dispositivo e repor o seu modo de ponto de acesso (AP)</translation>
    </message>
    <message>
        <source>历史配置（点击填入，右键移除记录）</source>
        <translation>Definições anteriores (clique para preencher, clique direito para remover a entrada)</translation>
    </message>
    <message>
        <source>隐藏密码</source>
        <translation>Ocultar palavra-passe</translation>
    </message>
    <message>
        <source>静态IP: %1</source>
        <translation>IP estático: %1</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>移除记录</source>
        <translation>Remover entrada</translation>
    </message>
    <message>
        <source>正在搜索局域网设备</source>
        <translation>A procurar dispositivos na rede local</translation>
    </message>
    <message>
        <source>未找到设备，请确认WIFI设备已启动或连接路由器并重试</source>
        <translation>Nenhum dispositivo encontrado. Verifique se o dispositivo Wi-Fi está ativo ou ligado ao router e tente novamente</translation>
    </message>
</context>
<context>
    <name>OcrWorker</name>
    <message>
        <source>没有可识别的图像</source>
        <translation>Nenhuma imagem para reconhecer</translation>
    </message>
    <message>
        <source>文字识别不可用</source>
        <translation>O reconhecimento de texto não está disponível</translation>
    </message>
    <message>
        <source>所选识别语言未安装</source>
        <translation>O idioma de reconhecimento selecionado não está instalado</translation>
    </message>
    <message>
        <source>文字识别失败</source>
        <translation>O reconhecimento de texto falhou</translation>
    </message>
    <message>
        <source>图像太小，未识别到文字</source>
        <translation>A imagem é demasiado pequena; nenhum texto reconhecido</translation>
    </message>
    <message>
        <source>未识别到文字</source>
        <translation>Nenhum texto reconhecido</translation>
    </message>
    <message>
        <source>无法写入识别结果文件，请检查保存目录权限和磁盘空间</source>
        <translation>Não foi possível escrever o texto reconhecido; verifique as permissões da pasta de gravação e o espaço livre</translation>
    </message>
</context>
<context>
    <name>WholeFile</name>
    <message>
        <source>保存文件夹不可写入</source>
        <translation>Não é possível escrever na pasta de gravação</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>O nome do ficheiro é demasiado longo</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>O disco está cheio</translation>
    </message>
    <message>
        <source>保存文件夹不存在</source>
        <translation>A pasta de gravação não existe</translation>
    </message>
    <message>
        <source>目标不是普通文件</source>
        <translation>O destino não é um ficheiro normal</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
</TS>
