"""Text of the demo course "Introducción a la astronomía".

OUTLINE lists the entries in document order: (depth, title, page).  PAGES maps
each page name to its HTML body (the heading is added by make_course.py)."""

OUTLINE = [
    (0, "Introducción a la astronomía", "intro.htm"),
    (1, "¿Qué es la astronomía?", "que-es.htm"),
    (1, "Breve historia", "historia.htm"),
    (2, "La astronomía antigua", "antigua.htm"),
    (2, "La revolución copernicana", "copernico.htm"),
    (2, "El telescopio", "telescopio.htm"),
    (0, "El sistema solar", "sistema-solar.htm"),
    (1, "El Sol", "sol.htm"),
    (1, "Los planetas", "planetas.htm"),
    (2, "Planetas rocosos", "rocosos.htm"),
    (3, "Mercurio", "mercurio.htm"),
    (3, "Venus", "venus.htm"),
    (3, "La Tierra", "tierra.htm"),
    (3, "Marte", "marte.htm"),
    (2, "Planetas gigantes", "gigantes.htm"),
    (3, "Júpiter", "jupiter.htm"),
    (3, "Saturno", "saturno.htm"),
    (3, "Urano y Neptuno", "urano-neptuno.htm"),
    (2, "Tabla de datos planetarios", "datos.htm"),
    (1, "La Luna", "luna.htm"),
    (2, "Las fases de la Luna", "fases.htm"),
    (2, "Los eclipses", "eclipses.htm"),
    (1, "Cuerpos menores", "menores.htm"),
    (0, "Las estrellas", "estrellas.htm"),
    (1, "¿Qué es una estrella?", "estrella.htm"),
    (1, "La vida de las estrellas", "vida-estrellas.htm"),
    (1, "Las constelaciones", "constelaciones.htm"),
    (0, "Galaxias y universo", "galaxias.htm"),
    (1, "La Vía Láctea", "via-lactea.htm"),
    (1, "El universo en expansión", "expansion.htm"),
    (0, "Observar el cielo", "observar.htm"),
    (1, "Consejos para empezar", "consejos.htm"),
    (1, "Glosario", "glosario.htm"),
]

PRESENT = """
<p>Bienvenido al curso <b>Introducción a la astronomía</b>. En unas pocas
lecciones recorrerás el cielo desde la Tierra hasta las galaxias más
lejanas: qué lo forma, cómo se mueve y cómo empezar a observarlo.</p>

<p><img src="images/sistema-solar.svg" width="400" height="220"
alt="El Sol y las órbitas de los planetas interiores"></p>

<h2>Cómo usar el curso</h2>
<ul>
<li>El índice de la izquierda muestra los capítulos y sus lecciones. Pulsa
en una entrada para ver su página.</li>
<li>Con las flechas del teclado, o con los botones de la mano, recorres las
lecciones en orden, hacia delante o hacia atrás.</li>
<li>El botón de la impresora imprime la página que estás leyendo.</li>
<li>El botón del lápiz abre un pequeño editor para tus apuntes.</li>
</ul>

<p>Para empezar, abre el primer capítulo:
<a href="intro.htm">Introducción a la astronomía</a>.</p>
"""

PAGES = {
    "intro.htm": """
<p>La astronomía es una de las ciencias más antiguas y, a la vez, una de las
que más avanza hoy. Este primer capítulo explica de qué se ocupa y cómo
ha cambiado nuestra idea del cielo a lo largo de la historia.</p>
<ul>
<li><a href="que-es.htm">¿Qué es la astronomía?</a></li>
<li><a href="historia.htm">Breve historia</a></li>
</ul>
""",
    "que-es.htm": """
<p>La <b>astronomía</b> estudia los cuerpos celestes (planetas, estrellas,
galaxias) y los fenómenos que ocurren fuera de la atmósfera terrestre. Su
herramienta principal es la luz: casi todo lo que sabemos del universo lo
hemos aprendido analizando la luz y otras radiaciones que nos llegan de él.</p>
<p>No hay que confundirla con la <i>astrología</i>, que pretende predecir el
carácter o el futuro de las personas a partir de la posición de los astros y
que no es una ciencia.</p>
<p>La astronomía se divide en muchas ramas: la astrometría mide posiciones y
movimientos, la astrofísica estudia la naturaleza física de los astros y la
cosmología se ocupa del universo en su conjunto.</p>
""",
    "historia.htm": """
<p>Durante miles de años el cielo sirvió de calendario y de brújula. Los
capítulos siguientes resumen tres momentos clave: la observación a simple
vista en la Antigüedad, el paso de la Tierra al Sol como centro del sistema
y la llegada del telescopio.</p>
""",
    "antigua.htm": """
<p>Babilonios, egipcios, chinos y mayas registraron con cuidado los
movimientos del Sol, la Luna y los planetas para medir el tiempo y fijar
sus calendarios.</p>
<p>Los griegos intentaron explicar esos movimientos con modelos geométricos.
Eratóstenes, hacia el año 240 a.&nbsp;C., calculó el tamaño de la Tierra
comparando la sombra del Sol en dos ciudades de Egipto. Aristarco de Samos
propuso ya que la Tierra gira alrededor del Sol, pero se impuso el modelo
<b>geocéntrico</b> que Claudio Ptolomeo recogió en el <i>Almagesto</i>
(siglo II), con la Tierra inmóvil en el centro.</p>
""",
    "copernico.htm": """
<p>En 1543 Nicolás Copérnico publicó <i>De revolutionibus orbium
coelestium</i>, donde situaba el Sol en el centro y la Tierra como un
planeta más. Es el modelo <b>heliocéntrico</b>.</p>
<p>Johannes Kepler, a partir de las precisas observaciones de Tycho Brahe,
descubrió que las órbitas de los planetas son elipses y enunció sus tres
leyes (1609 y 1619). Isaac Newton las explicó en 1687 con su ley de la
gravitación universal.</p>
<p>La tercera ley de Kepler se aplica en la
<a href="datos.htm">tabla de datos planetarios</a>.</p>
""",
    "telescopio.htm": """
<p>El telescopio apareció en los Países Bajos en 1608. Al año siguiente
Galileo Galilei construyó el suyo y lo apuntó al cielo: vio cráteres en la
Luna, las fases de Venus, cuatro lunas girando alrededor de Júpiter y que la
Vía Láctea está formada por incontables estrellas.</p>
<p>Newton construyó en 1668 el primer telescopio reflector práctico, que usa
un espejo en lugar de una lente. Hoy los grandes telescopios son
reflectores, y algunos, como el Hubble (1990) o el James Webb (2021),
observan desde el espacio, por encima de la atmósfera.</p>
""",
    "sistema-solar.htm": """
<p>El sistema solar está formado por el Sol y todo lo que gira a su
alrededor: ocho planetas con sus satélites, planetas enanos, asteroides,
cometas y polvo.</p>
<p><img src="images/sistema-solar.svg" width="400" height="220"
alt="Órbitas de los planetas interiores"></p>
<p>Las distancias se suelen medir en <b>unidades astronómicas</b> (UA): una
UA es la distancia media entre la Tierra y el Sol, unos 150 millones de
kilómetros.</p>
""",
    "sol.htm": """
<p>El Sol es una estrella corriente, una esfera de gas muy caliente que
reúne el 99,8&nbsp;% de la masa del sistema solar. Su diámetro es unas 109
veces el de la Tierra.</p>
<p>En su núcleo, a unos 15 millones de grados, el hidrógeno se convierte en
helio por <b>fusión nuclear</b>; esa energía sale hacia la superficie, que
está a unos 5500&nbsp;°C. La luz del Sol tarda unos 8 minutos y 20 segundos
en llegar a la Tierra.</p>
<p class="aviso"><b>¡Atención!</b> Nunca mires al Sol directamente, ni con
prismáticos o telescopio sin un filtro solar homologado: puede causar
lesiones graves en la vista.</p>
""",
    "planetas.htm": """
<p>Un planeta gira alrededor del Sol, tiene masa suficiente para ser casi
esférico y ha limpiado su órbita de otros cuerpos. Según esta definición,
adoptada en 2006, el sistema solar tiene ocho planetas, que forman dos
familias:</p>
<ul>
<li><a href="rocosos.htm">los planetas rocosos</a>, cercanos al Sol;</li>
<li><a href="gigantes.htm">los planetas gigantes</a>, más alejados.</li>
</ul>
""",
    "rocosos.htm": """
<p>Mercurio, Venus, la Tierra y Marte son pequeños, densos y de superficie
sólida. Tienen pocos satélites o ninguno.</p>
""",
    "mercurio.htm": """
<p>Mercurio es el planeta más pequeño y el más cercano al Sol (0,39 UA). Da
una vuelta al Sol en solo 88 días. Casi no tiene atmósfera, por lo que su
temperatura va de unos 430&nbsp;°C de día a unos &minus;180&nbsp;°C de noche.
Su superficie, llena de cráteres, recuerda a la de la Luna.</p>
""",
    "venus.htm": """
<p>Venus tiene casi el mismo tamaño que la Tierra, pero una atmósfera
densísima de dióxido de carbono con nubes de ácido sulfúrico. El efecto
invernadero la convierte en el planeta más caliente: unos 465&nbsp;°C en la
superficie.</p>
<p>Gira sobre sí misma muy despacio y en sentido contrario al de casi todos
los planetas: su día sidéreo (243 días) es más largo que su año (225 días).
Después de la Luna, es el astro más brillante del cielo nocturno.</p>
""",
    "tierra.htm": """
<p>La Tierra es el único planeta donde sabemos que existe vida. El agua
líquida cubre alrededor del 71&nbsp;% de su superficie y su atmósfera es
sobre todo nitrógeno y oxígeno.</p>
<p>Tarda 365,25 días en dar una vuelta al Sol. Su eje está inclinado unos
23,4° respecto de su órbita: esa inclinación, y no la distancia al Sol, es
la causa de las estaciones. Tiene un satélite, <a href="luna.htm">la Luna</a>.</p>
""",
    "marte.htm": """
<p>Marte, el planeta rojo, debe su color al óxido de hierro del suelo. Su
día dura 24 horas y 37 minutos, y su año 687 días terrestres. Tiene dos
pequeños satélites, Fobos y Deimos.</p>
<p>En Marte está el Monte Olimpo, un volcán de unos 22&nbsp;km de altura, el
mayor del sistema solar. Varios robots exploran su superficie en busca de
rastros de agua y de vida pasada.</p>
""",
    "gigantes.htm": """
<p>Júpiter, Saturno, Urano y Neptuno son mucho mayores que los rocosos y no
tienen una superficie sólida a la vista. Todos tienen anillos y muchos
satélites. Júpiter y Saturno son gigantes <i>gaseosos</i>, de hidrógeno y
helio; Urano y Neptuno se llaman gigantes <i>helados</i> porque contienen
mucha agua, amoníaco y metano.</p>
""",
    "jupiter.htm": """
<p>Júpiter es el mayor planeta: en él cabrían más de mil Tierras. Gira muy
deprisa, en menos de 10 horas, lo que aplana sus polos y estira sus nubes en
bandas. La <b>Gran Mancha Roja</b> es una tormenta mayor que la Tierra que se
observa desde hace siglos.</p>
<p>Sus cuatro satélites mayores, Ío, Europa, Ganímedes y Calisto, se llaman
<i>galileanos</i> porque los descubrió Galileo en 1610. Se ven con unos
simples prismáticos.</p>
""",
    "saturno.htm": """
<p>Saturno es famoso por sus anillos, formados por innumerables trozos de
hielo y roca, desde granos de polvo hasta bloques como casas. Aunque tienen
cientos de miles de kilómetros de anchura, su grosor suele ser de unas
decenas de metros.</p>
<p>Es el planeta menos denso: su densidad media es menor que la del agua.
Su mayor satélite, Titán, tiene una atmósfera espesa y lagos de metano.</p>
""",
    "urano-neptuno.htm": """
<p><b>Urano</b> fue el primer planeta descubierto con telescopio, por
William Herschel en 1781. Su eje está tan inclinado (unos 98°) que gira
casi «tumbado».</p>
<p><b>Neptuno</b> se descubrió en 1846 gracias al cálculo: Urbain Le Verrier
predijo su posición a partir de las perturbaciones en la órbita de Urano y
Johann Galle lo encontró esa misma noche. En Neptuno soplan los vientos más
rápidos del sistema solar, de unos 2000&nbsp;km/h.</p>
""",
    "datos.htm": """
<p>La tabla reúne algunos datos de los ocho planetas (valores aproximados).</p>
<table border="1" cellpadding="4" cellspacing="0">
<tr><th>Planeta</th><th>Distancia media al Sol (UA)</th><th>Diámetro (km)</th>
<th>Periodo orbital</th><th>Duración del día</th></tr>
<tr><td>Mercurio</td><td align="right">0,39</td><td align="right">4879</td><td>88 días</td><td>58,6 días</td></tr>
<tr><td>Venus</td><td align="right">0,72</td><td align="right">12&nbsp;104</td><td>225 días</td><td>243 días (retrógrado)</td></tr>
<tr><td>Tierra</td><td align="right">1,00</td><td align="right">12&nbsp;742</td><td>365,25 días</td><td>23 h 56 min</td></tr>
<tr><td>Marte</td><td align="right">1,52</td><td align="right">6779</td><td>687 días</td><td>24 h 37 min</td></tr>
<tr><td>Júpiter</td><td align="right">5,20</td><td align="right">139&nbsp;820</td><td>11,9 años</td><td>9 h 56 min</td></tr>
<tr><td>Saturno</td><td align="right">9,58</td><td align="right">116&nbsp;460</td><td>29,5 años</td><td>10 h 33 min</td></tr>
<tr><td>Urano</td><td align="right">19,2</td><td align="right">50&nbsp;724</td><td>84 años</td><td>17 h 14 min</td></tr>
<tr><td>Neptuno</td><td align="right">30,1</td><td align="right">49&nbsp;244</td><td>165 años</td><td>16 h 6 min</td></tr>
</table>
<p>La duración del día es el periodo de rotación respecto de las estrellas.</p>

<h2>La tercera ley de Kepler</h2>
<p>Si el periodo <i>T</i> se mide en años y la distancia media <i>a</i> en
UA, para todos los planetas se cumple <i>T</i>² = <i>a</i>³. Un ejemplo con
Marte:</p>
<pre>
  a  = 1,52 UA
  a³ = 1,52 × 1,52 × 1,52 = 3,51
  T  = raíz cuadrada de 3,51 = 1,87 años
     = 1,87 × 365,25 días ≈ 684 días   (valor real: 687 días)
</pre>
<p>Compruébalo con <a href="jupiter.htm">Júpiter</a>: 5,20³ = 140,6, y la raíz
cuadrada de 140,6 es 11,9 años.</p>
""",
    "luna.htm": """
<p>La Luna es el único satélite natural de la Tierra. Está a unos 384&nbsp;400
km de nosotros y su diámetro, 3474&nbsp;km, es algo más de la cuarta parte del
terrestre.</p>
<p>Tarda lo mismo en girar sobre sí misma que en dar una vuelta a la Tierra,
por eso nos muestra siempre la misma cara. Su atracción, junto con la del
Sol, produce las mareas.</p>
""",
    "fases.htm": """
<p>La Luna no tiene luz propia: refleja la del Sol. Según su posición
respecto del Sol y la Tierra vemos iluminada una parte mayor o menor de su
cara visible. Un ciclo completo de fases dura unos 29,5 días.</p>
<p><img src="images/fases.png" width="480" height="80"
alt="Fases de la Luna: nueva, creciente, cuarto creciente, gibosa creciente,
llena, gibosa menguante, cuarto menguante y menguante"></p>
<ol>
<li>Luna nueva: la cara visible no está iluminada.</li>
<li>Creciente: una fina hoz al atardecer.</li>
<li>Cuarto creciente: la mitad derecha iluminada (vista desde el hemisferio norte).</li>
<li>Gibosa creciente.</li>
<li>Luna llena: toda la cara visible iluminada.</li>
<li>Gibosa menguante.</li>
<li>Cuarto menguante: la mitad izquierda iluminada.</li>
<li>Menguante: una hoz antes del amanecer.</li>
</ol>
""",
    "eclipses.htm": """
<p>Un <b>eclipse de Sol</b> ocurre cuando la Luna se interpone entre el Sol y
la Tierra; solo es posible en luna nueva. Un <b>eclipse de Luna</b> ocurre
cuando la Tierra se interpone entre el Sol y la Luna; solo es posible en
luna llena.</p>
<p>No hay eclipses todos los meses porque la órbita de la Luna está
inclinada unos 5° respecto de la de la Tierra, así que casi siempre la Luna
pasa por encima o por debajo de la línea que une la Tierra con el Sol.</p>
<p>Recuerda las precauciones para <a href="sol.htm">mirar el Sol</a>: un
eclipse solar nunca debe observarse sin protección adecuada.</p>
""",
    "menores.htm": """
<p>Además de los planetas, giran alrededor del Sol millones de cuerpos más
pequeños:</p>
<ul>
<li><b>Planetas enanos</b>, como Plutón o Ceres: redondos, pero sin haber
limpiado su órbita.</li>
<li><b>Asteroides</b>: rocas, la mayoría en el cinturón principal, entre
Marte y Júpiter.</li>
<li><b>Cometas</b>: bloques de hielo y polvo. Al acercarse al Sol se
calientan y forman una cola que siempre apunta en dirección contraria al
Sol.</li>
<li><b>Meteoroides</b>: pequeños fragmentos. Al entrar en la atmósfera
producen un meteoro o «estrella fugaz»; si un resto llega al suelo se llama
meteorito.</li>
</ul>
""",
    "estrellas.htm": """
<p>Cada estrella del cielo es un sol, muchas veces mayor y más brillante
que el nuestro, pero tan lejano que lo vemos como un punto de luz. Este
capítulo explica qué son, cómo nacen y mueren y cómo se agrupan en el cielo.</p>
""",
    "estrella.htm": """
<p>Una estrella es una gran esfera de gas que brilla por las reacciones de
fusión nuclear de su interior. Su <b>color</b> indica la temperatura de su
superficie: las azuladas son las más calientes y las rojizas las más
frías; el Sol, amarillento, está en medio.</p>
<p>Las distancias entre estrellas se miden en <b>años luz</b>: la distancia
que recorre la luz en un año, unos 9,46 billones de kilómetros. La estrella
más cercana después del Sol, Próxima Centauri, está a unos 4,2 años luz.</p>
""",
    "vida-estrellas.htm": """
<p>Las estrellas nacen en nubes de gas y polvo llamadas <b>nebulosas</b>. La
gravedad concentra el gas hasta que el centro se calienta lo bastante para
iniciar la fusión del hidrógeno: ha nacido una estrella, que pasará la
mayor parte de su vida en esa fase estable.</p>
<p>Cuando se agota el hidrógeno del núcleo, la estrella se hincha y se
convierte en una <b>gigante roja</b>. Lo que sigue depende de su masa:</p>
<ul>
<li>Una estrella como el Sol expulsa sus capas externas (una nebulosa
planetaria) y deja una <b>enana blanca</b>. Al Sol le quedan unos 5000
millones de años antes de llegar a esa fase.</li>
<li>Una estrella de mucha masa estalla como <b>supernova</b> y deja una
estrella de neutrones o un agujero negro.</li>
</ul>
""",
    "constelaciones.htm": """
<p>Una constelación es una región del cielo con un grupo de estrellas que,
vistas desde la Tierra, parecen formar una figura. Sus estrellas suelen
estar a distancias muy distintas de nosotros. La Unión Astronómica
Internacional reconoce 88 constelaciones.</p>
<p><img src="images/orion.svg" width="240" height="260"
alt="La constelación de Orión"></p>
<p><b>Orión</b> es fácil de reconocer en las noches de invierno: la
supergigante roja Betelgeuse marca un hombro, la azulada Rigel un pie, y en
el centro tres estrellas en fila, Alnitak, Alnilam y Mintaka, forman el
cinturón (las «Tres Marías»).</p>
<p>En el hemisferio norte, prolongando unas cinco veces la línea que une las
dos últimas estrellas del «carro» de la Osa Mayor, se llega a la Estrella
Polar, que indica el norte.</p>
""",
    "galaxias.htm": """
<p>Las estrellas se agrupan en <b>galaxias</b>, enormes conjuntos de
estrellas, gas y polvo unidos por la gravedad. Hay galaxias espirales,
elípticas e irregulares, y en el universo observable hay cientos de miles
de millones de ellas.</p>
""",
    "via-lactea.htm": """
<p>Nuestra galaxia, la Vía Láctea, es una espiral barrada de unos 100&nbsp;000
años luz de diámetro con varios cientos de miles de millones de estrellas.
Desde un lugar oscuro se ve como una franja blanquecina que cruza el cielo:
es el disco de la galaxia visto desde dentro.</p>
<p>El Sol está a unos 26&nbsp;000 años luz del centro, donde hay un agujero
negro muy masivo, Sagitario&nbsp;A*. Tarda unos 230 millones de años en dar
una vuelta completa.</p>
<p>La gran galaxia más cercana, Andrómeda, está a unos 2,5 millones de años
luz y se puede ver a simple vista en noches muy oscuras.</p>
""",
    "expansion.htm": """
<p>En 1929 Edwin Hubble comprobó que las galaxias lejanas se alejan de
nosotros, y tanto más deprisa cuanto más lejos están: el universo se
<b>expande</b>.</p>
<p>Si el universo se expande, en el pasado estuvo más concentrado y más
caliente. Según el modelo del <b>Big Bang</b>, el universo tiene unos 13&nbsp;800
millones de años. Una prueba importante es la radiación de fondo de
microondas, el resto del calor inicial, descubierta en 1965 por Arno Penzias
y Robert Wilson.</p>
""",
    "observar.htm": """
<p>Para disfrutar del cielo no hace falta un gran telescopio: basta con
saber dónde mirar. Este capítulo da unos consejos prácticos y reúne los
términos del curso en un <a href="glosario.htm">glosario</a>.</p>
""",
    "consejos.htm": """
<div class="noche">
<p>Una noche despejada y un poco de paciencia son todo lo que necesitas.</p>
<ol>
<li>Busca un lugar alejado de las luces de la ciudad.</li>
<li>Deja que tus ojos se adapten a la oscuridad durante 20 o 30 minutos.</li>
<li>Usa una linterna con luz roja: no deslumbra.</li>
<li>Empieza con unos prismáticos (por ejemplo, de 10&times;50) antes de
comprar un telescopio.</li>
<li>Un planisferio o una carta celeste te ayudará a encontrar las
<a href="constelaciones.htm">constelaciones</a>.</li>
<li>Nunca apuntes al Sol sin un filtro solar homologado.</li>
</ol>
</div>
""",
    "glosario.htm": """
<dl>
<dt><b>Año luz</b></dt><dd>Distancia que recorre la luz en un año, unos 9,46 billones de km.</dd>
<dt><b>Cenit</b></dt><dd>Punto del cielo situado justo encima del observador.</dd>
<dt><b>Eclíptica</b></dt><dd>Camino aparente del Sol entre las estrellas a lo largo del año.</dd>
<dt><b>Magnitud</b></dt><dd>Medida del brillo de un astro: cuanto menor es el número, más brillante.</dd>
<dt><b>Nebulosa</b></dt><dd>Nube de gas y polvo en el espacio.</dd>
<dt><b>Órbita</b></dt><dd>Trayectoria de un cuerpo alrededor de otro.</dd>
<dt><b>Satélite</b></dt><dd>Cuerpo que gira alrededor de un planeta.</dd>
<dt><b>Unidad astronómica (UA)</b></dt><dd>Distancia media entre la Tierra y el Sol, unos 150 millones de km.</dd>
</dl>
""",
}

# Pages with a style sheet of their own (the rest use the viewer's defaults).
STYLES = {
    "sol.htm": "p.aviso { border: 1px solid #a00; padding: 4px; color: #700; }",
    "consejos.htm": """body { background: #0b1a3a; color: #e8e8ff;
       font-family: "Liberation Sans", Arial, sans-serif; font-size: 11pt; }
h1 { color: #ffd54a; }
a { color: #8fd0ff; }
div.noche { border-left: 4px solid #ffd54a; padding-left: 10px; }""",
}
